#!/usr/bin/env python3
"""close-x-window.py NAME SECONDS

Waits up to SECONDS for a shown top-level window titled NAME on $DISPLAY,
then asks it to close as a window manager would (WM_DELETE_WINDOW, which
Wine hands to the program as WM_CLOSE). Exit 0 when it found the window, 1
when not. Through libX11 itself: Wine already needs it, and no X tool is
among the test's packages.
"""
import ctypes
import sys
import time
from ctypes import POINTER, Structure, byref, c_char_p, c_int, c_long, c_uint, c_ulong, c_void_p

IS_VIEWABLE = 2
CLIENT_MESSAGE = 33


class WindowAttributes(Structure):
    _fields_ = [("x", c_int), ("y", c_int), ("width", c_int), ("height", c_int),
                ("border_width", c_int), ("depth", c_int), ("visual", c_void_p),
                ("root", c_ulong), ("window_class", c_int), ("bit_gravity", c_int),
                ("win_gravity", c_int), ("backing_store", c_int),
                ("backing_planes", c_ulong), ("backing_pixel", c_ulong),
                ("save_under", c_int), ("colormap", c_ulong), ("map_installed", c_int),
                ("map_state", c_int), ("all_event_masks", c_long),
                ("your_event_mask", c_long), ("do_not_propagate_mask", c_long),
                ("override_redirect", c_int), ("screen", c_void_p)]


class ClientMessage(Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int),
                ("display", c_void_p), ("window", c_ulong), ("message_type", c_ulong),
                ("format", c_int), ("data", c_long * 5), ("pad", c_long * 24)]


def main():
    name, seconds = sys.argv[1].encode(), float(sys.argv[2])
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = c_void_p
    x.XOpenDisplay.argtypes = [c_char_p]
    x.XDefaultRootWindow.restype = c_ulong
    x.XDefaultRootWindow.argtypes = [c_void_p]
    x.XQueryTree.argtypes = [c_void_p, c_ulong, POINTER(c_ulong), POINTER(c_ulong),
                             POINTER(POINTER(c_ulong)), POINTER(c_uint)]
    x.XFetchName.argtypes = [c_void_p, c_ulong, POINTER(c_char_p)]
    x.XGetWindowAttributes.argtypes = [c_void_p, c_ulong, POINTER(WindowAttributes)]
    x.XInternAtom.restype = c_ulong
    x.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]
    x.XSendEvent.argtypes = [c_void_p, c_ulong, c_int, c_long, c_void_p]
    x.XFlush.argtypes = [c_void_p]
    x.XFree.argtypes = [c_void_p]
    x.XCloseDisplay.argtypes = [c_void_p]
    # A window may go between listing and asking: ignore X errors, not exit.
    handler = ctypes.CFUNCTYPE(c_int, c_void_p, c_void_p)(lambda d, e: 0)
    x.XSetErrorHandler(handler)

    display = x.XOpenDisplay(None)
    if not display:
        print("close-x-window: cannot open the display", file=sys.stderr)
        return 1
    root = x.XDefaultRootWindow(display)
    deadline = time.monotonic() + seconds
    found = None
    while found is None and time.monotonic() < deadline:
        parent, children, count = c_ulong(), POINTER(c_ulong)(), c_uint()
        if x.XQueryTree(display, root, byref(c_ulong()), byref(parent), byref(children),
                        byref(count)):
            for i in range(count.value):
                title, attributes = c_char_p(), WindowAttributes()
                if not x.XFetchName(display, children[i], byref(title)):
                    continue
                shown = (title.value == name and
                         x.XGetWindowAttributes(display, children[i], byref(attributes)) and
                         attributes.map_state == IS_VIEWABLE)
                x.XFree(title)
                if shown:
                    found = children[i]
                    break
            if children:
                x.XFree(children)
        if found is None:
            time.sleep(0.2)
    if found is None:
        print("close-x-window: no window %r shown" % name.decode(), file=sys.stderr)
        x.XCloseDisplay(display)
        return 1
    event = ClientMessage(type=CLIENT_MESSAGE, window=found, format=32,
                          message_type=x.XInternAtom(display, b"WM_PROTOCOLS", 0))
    event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x.XSendEvent(display, found, 0, 0, byref(event))
    x.XFlush(display)
    x.XCloseDisplay(display)
    print("close-x-window: %r shown (%dx%d), asked to close" % (
        name.decode(), attributes.width, attributes.height))
    return 0


if __name__ == "__main__":
    sys.exit(main())
