#!/usr/bin/python3
"""Installs the build into a fresh prefix with `cmake --install --prefix`, then checks what a
desktop user gets there: an executable that starts (offscreen) and writes its start banner, the
translations where the program looks for them, a freedesktop entry and icon, and the udev rule
made from the vendor id the program is built with.

Usage: check_install.py CMAKE BUILD_DIR VENDOR_ID"""
import configparser
import glob
import os
import re
import signal
import subprocess
import sys
import tempfile
import time


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    cmake, build, vendor = sys.argv[1], sys.argv[2], sys.argv[3].lower()
    with tempfile.TemporaryDirectory() as tmp:
        prefix = os.path.join(tmp, "prefix")
        run = subprocess.run([cmake, "--install", build, "--prefix", prefix], capture_output=True, text=True)
        if run.returncode != 0:
            fail("cmake --install failed:\n" + run.stdout + run.stderr)

        exe = os.path.join(prefix, "bin", "zurevid")
        if not os.access(exe, os.X_OK):
            fail("no executable at " + exe)

        # The entry (freedesktop desktop entry syntax) starts the installed program by its path.
        entry = configparser.ConfigParser(interpolation=None, strict=True)
        entry.optionxform = str
        desktop = os.path.join(prefix, "share", "applications", "zurevid.desktop")
        if not entry.read(desktop):
            fail("no desktop entry at " + desktop)
        d = entry["Desktop Entry"]
        for key, value in (("Type", "Application"), ("Name", "Zurevid"), ("Icon", "zurevid")):
            if d.get(key) != value:
                fail("desktop entry %s is %r" % (key, d.get(key)))
        if d.get("Exec", "").split()[0] != exe:
            fail("desktop entry Exec is %r" % d.get("Exec"))
        icons = glob.glob(os.path.join(prefix, "share", "icons", "hicolor", "*", "apps", "zurevid.*"))
        if not icons:
            fail("no icon named zurevid under share/icons/hicolor")

        rules = glob.glob(os.path.join(prefix, "lib", "udev", "rules.d", "*zurevid*.rules"))
        if len(rules) != 1:
            fail("expected one udev rule, found %r" % rules)
        with open(rules[0]) as f:
            lines = [l for l in f if l.strip() and not l.startswith("#")]
        if not lines or any('TAG+="uaccess"' not in l for l in lines):
            fail("every rule line must grant uaccess")
        vendors = {v.lower() for l in lines for v in re.findall(r'idVendor}=="([0-9a-fA-F]{4})"', l)}
        if vendors != {vendor}:
            fail("rule vendor ids %r, program's %s" % (vendors, vendor))
        if not any(l.startswith('SUBSYSTEM=="hidraw"') for l in lines):
            fail("no rule for the hidraw nodes")

        # The program starts from the prefix, writes its banner, and finds its translations.
        home = os.path.join(tmp, "home")
        os.makedirs(os.path.join(home, "Documents"))
        env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_DOCUMENTS_DIR=os.path.join(home, "Documents"),
                   LANG="en_US.UTF-8", LC_ALL="en_US.UTF-8")
        program = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=tmp)
        banner, logged = False, ""
        try:
            deadline = time.time() + 30
            while time.time() < deadline and program.poll() is None and not banner:
                time.sleep(0.2)
                for path in glob.glob(os.path.join(home, "**", "*.csv"), recursive=True):
                    with open(path, errors="replace") as f:
                        logged = f.read()
                    banner = "***Program started:" in logged
        finally:
            if program.poll() is None:
                os.kill(program.pid, signal.SIGTERM)
                try:
                    program.wait(10)
                except subprocess.TimeoutExpired:
                    os.kill(program.pid, signal.SIGKILL)
                    program.wait()
        if not banner:
            fail("the installed program wrote no start banner (exit %r):\n%s\n%s"
                 % (program.returncode, logged, program.stderr.read().decode(errors="replace")))
        match = re.search(r'Translation file path2:\s+"([^"]+)"', logged)
        if not match:
            fail("no translation folder in the log:\n" + logged)
        folder = os.path.realpath(match.group(1))
        if not glob.glob(os.path.join(folder, "VelmarixUtility_*.qm")):
            fail("no translations in %s, where the program looks for them" % folder)
        if not folder.startswith(os.path.realpath(prefix)):
            fail("the program looks for translations outside the prefix: " + folder)
    print("installed program starts, with its translations, entry, icon and udev rule")


if __name__ == "__main__":
    main()
