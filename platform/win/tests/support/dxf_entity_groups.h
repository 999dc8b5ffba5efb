// A Python function for checker scripts: groups(path, handle) answers the
// (code, value) pairs of the DXF entity with that handle, from its 0 group up
// to the next, or None. Compares what a drawing holds byte for byte.
#pragma once

inline const char* const kDxfEntityGroupsPy =
    "def groups(path, handle):\n"
    "    lines = open(path, encoding='utf-8').read().split('\\n')\n"
    "    pairs = [(lines[i].strip(), lines[i + 1].rstrip('\\r')) for i in range(0, len(lines) - 1, 2)]\n"
    "    for i, p in enumerate(pairs):\n"
    "        if p == ('5', handle):\n"
    "            b = i\n"
    "            while pairs[b][0] != '0': b -= 1\n"
    "            e = i + 1\n"
    "            while pairs[e][0] != '0': e += 1\n"
    "            return pairs[b:e]\n"
    "    return None\n";
