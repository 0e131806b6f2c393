#!/usr/bin/env python3
"""The desktop entry of an installed package never becomes the application
a type opens with: on a system with a text editor's entry and no list of
defaults, `xdg-mime query default text/plain` names the editor before the
package's folder is among the system's data folders and after, and so does
GIO (`gio mime`), which file managers ask.

Usage: check_default_application.py SHARE   (the package's share folder)
"""

import os
import shutil
import subprocess
import sys
import tempfile

EDITOR = """[Desktop Entry]
Type=Application
Name=Editor
Exec=sh -c true %F
Terminal=false
MimeType=text/plain;
"""


def default_for(data_dirs, home, bin_folder):
    """What xdg-mime and GIO take as the default for text/plain, with the
    package's programs on the PATH (GIO offers no application whose program
    is not there)."""
    env = {"PATH": bin_folder + ":" + os.environ["PATH"], "HOME": home, "XDG_DATA_DIRS": ":".join(data_dirs),
           "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_DATA_HOME": os.path.join(home, "data"),
           "XDG_CONFIG_DIRS": os.path.join(home, "etc")}
    for folder in data_dirs:
        subprocess.run(["update-desktop-database", os.path.join(folder, "applications")], check=True, env=env)
    xdg = subprocess.run(["xdg-mime", "query", "default", "text/plain"], env=env, capture_output=True, text=True)
    gio = subprocess.run(["gio", "mime", "text/plain"], env=env, capture_output=True, text=True)
    said = [line for line in gio.stdout.splitlines() if line.startswith("Default")]
    return xdg.stdout.strip(), said[0].split(":", 1)[1].strip() if said else None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    missing = [tool for tool in ("xdg-mime", "update-desktop-database", "gio") if shutil.which(tool) is None]
    if missing:
        sys.exit("check_default_application.py: missing %s (Debian packages xdg-utils, desktop-file-utils,"
                 " libglib2.0-bin)" % ", ".join(missing))
    with tempfile.TemporaryDirectory(prefix="scrivlet-defaults-") as home:
        system = os.path.join(home, "system")
        os.makedirs(os.path.join(system, "applications"))
        with open(os.path.join(system, "applications", "editor.desktop"), "w") as f:
            f.write(EDITOR)
        package = os.path.join(home, "package")
        shutil.copytree(os.path.abspath(sys.argv[1]), package)
        bin_folder = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "bin")
        before = default_for([system], home, bin_folder)
        after = default_for([package, system], home, bin_folder)
    if before != ("editor.desktop", "editor.desktop") or after != before:
        print("FAIL the default for text/plain was %r before the package and %r after it" % (before, after))
        return 1
    print("ok   the default for text/plain stays the editor's, by xdg-mime and by GIO")
    return 0


if __name__ == "__main__":
    sys.exit(main())
