#!/bin/sh
# Checks that every program and shared library built in the given folder
# is instrumented: links the AddressSanitizer and UndefinedBehaviorSanitizer
# runtimes, and finds them. A program that slipped through without them
# would pass its tests unchecked.
set -eu
build=${1:?usage: check-build.sh <build folder>}

checked=0
bad=""
# Our outputs: executables and shared objects outside CMake's own scratch
# folders (the compiler checks live in CMakeFiles/).
for file in $(find "$build" -path "$build/CMakeFiles" -prune -o \
        -path '*/CMakeFiles/*' -prune -o -path "$build/Testing" -prune -o \
        -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print); do
    case "$(head -c 4 "$file" | od -An -c | tr -d ' ')" in
        177ELF) ;;
        *) continue ;;
    esac
    needed=$(readelf -d "$file" 2>/dev/null | grep NEEDED || true)
    case "$needed" in
        *libasan.so*) ;;
        *) bad="$bad\n  $file (no libasan)"; continue ;;
    esac
    case "$needed" in
        *libubsan.so*) ;;
        *) bad="$bad\n  $file (no libubsan)"; continue ;;
    esac
    checked=$((checked + 1))
done

if [ -n "$bad" ]; then
    printf 'sanitize: built without the sanitizers:%b\n' "$bad" >&2
    exit 1
fi
if [ "$checked" -eq 0 ]; then
    echo "sanitize: no program or library found in $build" >&2
    exit 1
fi
# The runtimes themselves, as the dynamic loader finds them.
probe=$(find "$build" -path '*/CMakeFiles' -prune -o -type f -name '*_tests' -perm -u+x -print | head -n 1)
if [ -n "$probe" ] && ldd "$probe" | grep -E 'lib(asan|ubsan)\.so.*not found' >&2; then
    echo "sanitize: the sanitizer runtimes are missing (libasan8, libubsan1)" >&2
    exit 1
fi
echo "sanitize: $checked programs and libraries instrumented"
