#!/usr/bin/python3
# Writes the hostile configuration files of the config corpus: files that read, but came back in a
# form the reader refused or read differently after a rewrite, written into the config folder next
# to this script:
#   /usr/bin/python3 make_hostile_configs.py
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "config")

FILES = {
    # A sound file as a command writes it, to start fuzzing from.
    "seed.yaml": b"context: \"ahpk\"\ncontexts:\n    ahpk:\n        auth:\n            accountname: \"demo\"\n"
                 b"        session:\n            id: \"\"\n        url: \"http://localhost:8080\"\n"
                 b"device:\n    id: \"ab12\"\n    name: \"host\"\n    type: \"ctl\"\nlanguage: \"en\"\n",
    # A key of 1500 characters, written as an explicit key.
    "long_key.yaml": b"extra:\n    ? " + b"k" * 1500 + b"\n    : long\n",
    # Nested keys just over the limit for a key on one line, also inside a list item.
    "long_keys_nested.yaml": b"a:\n    ? " + b"x" * 1025 + b"\n    :\n        b: c\nl:\n    - ? " + b"y" * 1100 + b"\n      : 1\n",
    # Values that are not UTF-8: a Latin-1 letter, lone continuation bytes, a cut sequence.
    "not_utf8.yaml": b"name: \"caf\xe9\"\nbytes: \"\x80\xbf\xff\xfe\"\ncut: \"\xe2\x80\"\n",
    # Every byte value in one quoted text, escaped where YAML needs it.
    "every_byte.yaml": b"all: \"" + b"".join(
        b"\\x%02x" % b if b < 0x20 or b == 0x7F else b"\\\"" if b == 0x22 else b"\\\\" if b == 0x5C else bytes([b])
        for b in range(1, 256)) + b"\"\n",
}

os.makedirs(HERE, exist_ok=True)
for name, content in FILES.items():
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(content)
