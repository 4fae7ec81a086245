"""Microsoft's published DSC v3 schemas (../shared/dsc-v3-schemas beside the
repository root), as validators of Debian's python3-jsonschema.

Every schema is in its bundled form: the definitions it refers to are in its
$defs, under their published ids. Those go into the resolver's store by id,
and by the aka.ms short form that a resource's instance schema refers to, so
nothing is fetched. The resolver's own document is left empty: the 4.10
resolver would take any property named "$id" in a bundled schema (the
manifest schema describes one) for an id of its own, and fail. Nor can it
follow the JSON Schema meta-schemas' $dynamicRef from inside a bundle
(it reads "#meta" as a pointer): where the manifest schema asks that an
embedded schema be a JSON schema, the manifest check asks it of
check_schema instead, against the 2020-12 meta-schema itself.
"""
import json
import os

import jsonschema

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCHEMAS = os.path.normpath(os.path.join(ROOT, "..", "shared", "dsc-v3-schemas"))
RAW = "https://raw.githubusercontent.com/PowerShell/DSC/main/schemas/v3/"
SHORT = "https://aka.ms/dsc/schemas/v3/"


def load(relative):
    path = os.path.join(SCHEMAS, relative)
    if not os.path.isfile(path):
        # A missing schema is a failure, never a skip.
        raise SystemExit("FAIL: %s is missing: the DSC v3 schemas belong in "
                         "../shared/dsc-v3-schemas beside the repository" % path)
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def _store(*schemas):
    store = {}
    for schema in schemas:
        for ident, definition in schema.get("$defs", {}).items():
            store[ident] = definition
            if ident.startswith(RAW):
                store[SHORT + ident[len(RAW):]] = definition
        store[schema["$id"]] = schema
    return store


META_SCHEMAS = ("https://json-schema.org/draft/2020-12/schema",
                "https://json-schema.org/draft/2019-09/schema",
                "http://json-schema.org/draft-07/schema#", "http://json-schema.org/draft-07/schema")


def validator(schema, *others, meta_checked_apart=False):
    """A validator of schema whose references resolve in schema, in others
    and in the meta-schemas jsonschema carries."""
    store = _store(*((schema,) + others)) if "$id" in schema else _store(*others)
    if meta_checked_apart:
        for ident in META_SCHEMAS:
            store[ident] = {"type": ["object", "boolean"]}
    resolver = jsonschema.RefResolver(schema.get("$id", ""), {}, store=store)
    return jsonschema.Draft202012Validator(schema, resolver=resolver)


def errors(validator_, instance):
    return ["%s: %s" % ("/".join(str(p) for p in e.absolute_path) or "(root)", e.message)
            for e in validator_.iter_errors(instance)]


def manifest_errors(manifest):
    """What the manifest schema finds in a resource manifest, and what the
    2020-12 meta-schema finds in its embedded instance schema."""
    found = errors(validator(load("resource/manifest.json"), meta_checked_apart=True), manifest)
    embedded = manifest.get("schema", {}).get("embedded")
    if isinstance(embedded, dict):
        try:
            jsonschema.Draft202012Validator.check_schema(embedded)
        except jsonschema.SchemaError as error:
            found.append("schema/embedded: not a JSON schema: %s" % error.message)
    return found


def document_validator():
    return validator(load("config/document.json"))


def stdout_validator(operation):
    return validator(load("resource/stdout/%s.json" % operation))


def instance_validator(manifest):
    """The resource's embedded instance schema, its DSC properties resolved
    from the manifest schema's definitions."""
    return validator(manifest["schema"]["embedded"], load("resource/manifest.json"))
