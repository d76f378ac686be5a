#!/usr/bin/env python3
"""Checks that the engine's folders include only the folders they build on.

Reads the kv_engine_library(...) calls of SRC/CMakeLists.txt (in layer order:
a folder may name only folders declared before it) and checks every
#include "folder/..." in SRC/<folder>/ against what the folder names,
directly or through the folders it names. Exits 1 and lists every violation.

usage: check-layering.py SRC
"""
import os
import re
import sys

CALL = re.compile(r'^\s*kv_engine_library\(\s*([A-Za-z0-9_]+)(.*?)\)', re.S | re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/[^"]+"', re.M)


def declared_layers(cmake_text):
    layers = []
    for match in CALL.finditer(cmake_text):
        words = match.group(2).split()
        depends, section = [], None
        for word in words:
            if word in ('DEPENDS', 'SYSTEM'):
                section = word
            elif section == 'DEPENDS':
                depends.append(word)
        layers.append((match.group(1), depends))
    return layers


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    src = argv[1]
    with open(os.path.join(src, 'CMakeLists.txt'), encoding='utf-8') as f:
        layers = declared_layers(f.read())
    errors = []
    reach = {}
    for name, depends in layers:
        allowed = set()
        for dep in depends:
            if dep not in reach:
                errors.append(f'{name}: depends on {dep}, which is not declared before it')
                continue
            allowed |= reach[dep] | {dep}
        reach[name] = allowed

    folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    for folder in folders:
        path = os.path.join(src, folder)
        files = sorted(f for f in os.listdir(path) if f.endswith(('.h', '.cpp')))
        if folder not in reach:
            if any(f.endswith('.cpp') for f in files) and not os.path.exists(os.path.join(path, 'CMakeLists.txt')):
                errors.append(f'{folder}: has sources but no kv_engine_library call')
            continue
        for file in files:
            with open(os.path.join(path, file), encoding='utf-8', errors='replace') as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                target = match.group(1)
                if target == folder or target in reach[folder] or target not in folders:
                    continue
                line = text.count('\n', 0, match.start()) + 1
                built_on = ', '.join(sorted(reach[folder])) or 'nothing'
                errors.append(f'{folder}/{file}:{line}: upward include of {target}/ '
                              f'({folder} builds on {built_on})')
    for error in errors:
        print(error)
    print(f'layering: {len(reach)} engine folders, {len(errors)} violation(s)')
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
