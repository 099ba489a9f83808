#!/usr/bin/env bash
# Lays a built demo project into a panel's project folder:
#   install-demo-project.sh <built project folder> <project folder>
# Everything the project builder wrote goes: its files and its folders
# (pictures, plug-ins, the documents of the Documents screen). Left behind are
# CMake's own files and byproducts of the build folder, and the G-code samples
# ("cnc"), which belong in the controller's program folder. scripts/run.sh
# and the demo tests through the supervisor both install with this.
set -euo pipefail
FROM="$1"
TO="$2"
[ -f "$FROM/runtime.bin" ] || { echo "install-demo-project.sh: no built project in $FROM" >&2; exit 1; }
mkdir -p "$TO"
shopt -s nullglob dotglob
for entry in "$FROM"/*; do
  case "$(basename "$entry")" in
    CMakeFiles|cmake_install.cmake|CTestTestfile.cmake|Makefile|*_autogen|cnc) continue ;;
  esac
  cp -r "$entry" "$TO/"
done
