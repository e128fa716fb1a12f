#!/usr/bin/env bash
# A layer's include folder is all it may see, but two spellings get round that: a module-prefixed
# Qt header (<QtWidgets/QWidget>) reaches every Qt module from Qt's include root, and a relative
# "../" include reaches another library's folder. Both are refused everywhere under src/.
set -euo pipefail
cd "$1"
found=$(git ls-files -z -- 'src/*.cpp' 'src/*.h' |
        xargs -0 grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*(<Qt[A-Za-z]+/|"\.\./)' || true)
if [ -n "$found" ]; then
    echo "includes that reach past their layer (use the bare header name):"
    echo "$found"
    exit 1
fi
