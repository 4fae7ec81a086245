#!/usr/bin/env python3
"""check_dsc_documents.py MANIFEST

The resource manifest velmora.dsc.resource.json (as the build writes it
beside velmora-cli.exe) against Microsoft's manifest schema, and the DSC
configuration document and WinGet configuration file of dsc/ against the
configuration document schema, their Velmora/AutoLogon properties against
the manifest's instance schema; the manual must show both files as they are.
"""
import json
import os
import sys

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import dsc_schemas  # noqa: E402

ROOT = dsc_schemas.ROOT
DOCUMENTS = ("dsc/autologon.dsc.config.yaml", "dsc/autologon.winget")


def main():
    faults = []
    with open(sys.argv[1], encoding="utf-8") as f:
        manifest = json.load(f)
    faults += ["manifest: " + e for e in dsc_schemas.manifest_errors(manifest)]
    for method in ("get", "test", "set", "export"):
        if manifest.get(method, {}).get("executable") != "velmora-cli":
            faults.append("manifest: %s does not run velmora-cli" % method)
    document = dsc_schemas.document_validator()
    instance = dsc_schemas.instance_validator(manifest)
    with open(os.path.join(ROOT, "docs", "velmora-cli.md"), encoding="utf-8") as f:
        manual = f.read()
    for name in DOCUMENTS:
        with open(os.path.join(ROOT, name), encoding="utf-8") as f:
            text = f.read()
        parsed = yaml.safe_load(text)
        faults += ["%s: %s" % (name, e) for e in dsc_schemas.errors(document, parsed)]
        ours = [r for r in parsed.get("resources", []) if r.get("type") == manifest["type"]]
        if not ours:
            faults.append("%s: no %s resource" % (name, manifest["type"]))
        for resource in ours:
            faults += ["%s: %s: %s" % (name, resource.get("name"), e)
                       for e in dsc_schemas.errors(instance, resource.get("properties", {}))]
        if text not in manual:
            faults.append("%s: docs/velmora-cli.md does not show it as it is" % name)
    for fault in faults:
        print("FAIL: " + fault, file=sys.stderr)
    if faults:
        return 1
    print("PASS: the manifest and %d documents validate" % len(DOCUMENTS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
