#!/usr/bin/env python3
"""quorvals-deck's --help, its man page and docs/decks.md name the same subcommands and options.

The help text is the program's own; the man page and the guide are written by hand beside it, so
this is what keeps the three from drifting apart.
Usage: help_and_docs.py QUORVALS_DECK SOURCE_DIR
"""
import re
import subprocess
import sys

deck, source = sys.argv[1], sys.argv[2]
help_text = subprocess.run([deck, "--help"], capture_output=True, text=True, check=True).stdout
man = open(f"{source}/docs/man/quorvals-deck.1", encoding="utf-8").read().replace("\\-", "-")
guide = open(f"{source}/docs/decks.md", encoding="utf-8").read()

# Subcommands start a line of the help's command lists, two spaces in.
commands = set(re.findall(r"^  ([a-z]+) [A-Z]", help_text, re.M))
options = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", help_text))
man_commands = set(re.findall(r"^\.B quorvals-deck ([a-z]+)", man, re.M))
man_options = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", man))

problems = []
if not commands:
    problems.append("no subcommand found in --help")
for command in sorted(commands - man_commands):
    problems.append(f"the man page's synopsis lacks {command}")
for command in sorted(man_commands - commands):
    problems.append(f"--help lacks {command}, which the man page has")
for command in sorted(commands):
    if f"`{command}`" not in guide and f"quorvals-deck {command}" not in guide:
        problems.append(f"docs/decks.md does not tell of {command}")
for option in sorted(options - man_options):
    problems.append(f"the man page lacks {option}")
for option in sorted(man_options - options):
    problems.append(f"--help lacks {option}, which the man page has")
for option in sorted(options - {"--help", "--version"}):
    if option not in guide:
        problems.append(f"docs/decks.md does not tell of {option}")

for problem in problems:
    print(problem)
print(f"{len(commands)} subcommands, {len(options)} options: "
      + ("help, man page and guide agree" if not problems else f"{len(problems)} differences"))
sys.exit(1 if problems else 0)
