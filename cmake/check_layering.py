#!/usr/bin/env python3
"""Checks the layering of the libraries from the link lines CMake computed.

Every library has a probe executable (layering_probe_<lib>, never built); the CMake file API's
code model gives that probe's whole link line, so the check sees exactly what CMake would link,
through every PUBLIC, PRIVATE and imported dependency. A library may link libraries of its own
folder or of folders listed before it; a core-only library may not link Qt Widgets. The window's
own code (any target compiled against the window's header folder) lives under the window's root
folder: a folder below it holds no window code, so that a folder stands on one floor.
Exit status 0 when clean, 1 with one line per violation otherwise.
"""
import argparse
import json
import os
import re
import subprocess
import sys

WIDGETS = re.compile(r"(^|/|-l)(lib)?Qt6Widgets(\.so(\.\d+)*|\.a)?$")


def reply_indexes(reply):
    return sorted(f for f in os.listdir(reply) if f.startswith("index-")) if os.path.isdir(reply) else []


def load_codemodel(build, cmake):
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    indexes = reply_indexes(reply)
    if not indexes:
        # CMake reads its queries before it configures, so the configure that wrote the query
        # made no reply; configuring again changes nothing else in the build folder.
        subprocess.run([cmake, build], check=True, stdout=subprocess.DEVNULL)
        indexes = reply_indexes(reply)
    if not indexes:
        sys.exit(f"no CMake file API reply in {reply}")
    with open(os.path.join(reply, indexes[-1])) as f:
        index = json.load(f)
    model_file = next(o["jsonFile"] for o in index["objects"] if o["kind"] == "codemodel")
    with open(os.path.join(reply, model_file)) as f:
        model = json.load(f)
    targets = {}
    for ref in model["configurations"][0]["targets"]:
        with open(os.path.join(reply, ref["jsonFile"])) as f:
            targets[ref["name"]] = json.load(f)
    return targets, model["paths"]["source"]


def folder_rank(source, folders):
    """The rank of the subsystem folder holding source (a path below the top folder)."""
    best = None
    for rank, folder in enumerate(folders):
        if source == folder or source.startswith(folder + "/"):
            if best is None or len(folder) > len(folders[best]):
                best = rank
    return best


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def window_code_outside(targets, top, folders, window_root, window_headers):
    """Targets in subsystem folders outside window_root whose include path has window_headers."""
    headers = os.path.normpath(os.path.join(top, window_headers))
    problems = []
    for name, t in targets.items():
        source = t["paths"]["source"]
        if folder_rank(source, folders) is None or under(source, window_root):
            continue
        for group in t.get("compileGroups", []):
            if any(os.path.normpath(i["path"]) == headers for i in group.get("includes", [])):
                problems.append(f"{name} ({source}) compiles window code outside {window_root}/")
                break
    return problems


def check(targets, top, folders, libraries, core_only, window_root="", window_headers=""):
    problems = []
    if window_root and window_headers:
        problems += window_code_outside(targets, top, folders, window_root, window_headers)
    by_artifact = {}
    rank = {}
    for lib in libraries:
        t = targets.get(lib)
        if t is None:
            problems.append(f"{lib}: registered but not in the code model")
            continue
        r = folder_rank(t["paths"]["source"], folders)
        if r is None:
            problems.append(f"{lib}: its folder {t['paths']['source']} is not a listed subsystem")
            continue
        rank[lib] = r
        for artifact in t.get("artifacts", []):
            by_artifact[os.path.normpath(artifact["path"])] = lib
    for lib in core_only:
        if lib not in libraries:
            problems.append(f"{lib}: named core-only but not a registered library")

    for lib in libraries:
        if lib not in rank:
            continue
        probe = targets.get("layering_probe_" + lib)
        if probe is None:
            problems.append(f"{lib}: no probe target")
            continue
        fragments = [fr["fragment"] for fr in probe.get("link", {}).get("commandFragments", [])
                     if fr.get("role") == "libraries"]
        for fragment in fragments:
            for word in fragment.split():
                other = by_artifact.get(os.path.normpath(word))
                if other and other != lib and rank[other] > rank[lib]:
                    problems.append(f"{lib} ({folders[rank[lib]]}) links {other} of the higher "
                                    f"folder {folders[rank[other]]}")
                if lib in core_only and WIDGETS.search(word):
                    problems.append(f"{lib} links Qt Widgets ({word})")
    return sorted(set(problems))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--folders", required=True, help="subsystem folders, lowest first, comma-separated")
    parser.add_argument("--libraries", required=True, help="registered libraries, comma-separated")
    parser.add_argument("--core-only", default="", help="libraries that may not link Qt Widgets")
    parser.add_argument("--window-root", default="", help="the folder all window code lives under")
    parser.add_argument("--window-headers", default="", help="the folder of the window's class header")
    args = parser.parse_args()
    split = lambda s: [x for x in s.split(",") if x]
    targets, top = load_codemodel(args.build, args.cmake)
    problems = check(targets, top, split(args.folders), split(args.libraries), split(args.core_only),
                     args.window_root, args.window_headers)
    for p in problems:
        print(p)
    if not problems:
        print(f"{len(split(args.libraries))} libraries link only downwards")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
