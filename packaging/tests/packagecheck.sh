#!/bin/sh
# Checks of the Debian package, run by ctest (packaging/CMakeLists.txt):
#
#   packagecheck.sh build <build dir> <package dir>
#       builds the package's parts and the package into <package dir>
#   packagecheck.sh contents <package dir> <run tree> "<modules>"
#       every file of the run tree, every module, the launcher, the menu
#       entry, the icons and the documents are in the package, and nothing
#       else (no tests, no benchmarks, nothing outside /usr)
#   packagecheck.sh lintian <package dir>
#       lintian reports no error (its warnings are printed)
#   packagecheck.sh run <package dir> <devservice> <media dir> <build dir> "<modules>"
#       the package unpacked into a temporary root: its launcher answers
#       --version and --help without a display, and the program runs from
#       there under the current X server and shows its login dialog against
#       the development service, with its modules loaded from the unpacked
#       tree
set -eu

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

only_package() {
    set -- "$1"/corvane_*_amd64.deb
    [ $# -eq 1 ] && [ -f "$1" ] || fail "no single package in $(dirname "$1")"
    echo "$1"
}

build() {
    build_dir=$1 package_dir=$2
    cmake --build "$build_dir" --target corvane_package_parts
    rm -rf "$package_dir"
    mkdir -p "$package_dir"
    (cd "$build_dir" && cpack -B "$package_dir")
    only_package "$package_dir" >/dev/null
}

# Width and height of a PNG file from its header.
png_size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%dx%d\n", $3 * 256 + $4, $7 * 256 + $8 }'
}

contents() {
    deb=$(only_package "$1") run_tree=$2 modules=$3
    list=$(mktemp)
    root=$(mktemp -d)
    trap 'rm -rf "$list" "$root"' EXIT
    dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' >"$list"
    dpkg-deb -x "$deb" "$root"

    missing=""
    expect() {
        grep -qxF "$1" "$list" || missing="$missing
  $1"
    }
    # The run tree as the build lays it out, installed under /usr/lib/corvane.
    for file in $(cd "$run_tree" && find . -type f | sort); do
        expect "./usr/lib/corvane/${file#./}"
    done
    expect "./usr/lib/corvane/data/libobs -> /usr/share/obs/libobs"
    expect "./usr/bin/corvane -> ../lib/corvane/corvane"
    expect "./usr/lib/corvane/corvane"
    for module in $modules; do
        expect "./usr/lib/corvane/obs-plugins/64bit/$module.so"
        expect "./usr/lib/corvane/data/obs-plugins/$module/locale/en-US.ini"
    done
    expect "./usr/lib/corvane/obs-plugins/64bit/vce-standin-runtime.so.1"
    expect "./usr/lib/corvane/data/obs-plugins/vce-encoder/vce-encoder-test64"
    expect "./usr/share/applications/corvane.desktop"
    for size in 16 24 32 48 64 128 256; do
        icon="usr/share/icons/hicolor/${size}x${size}/apps/corvane.png"
        expect "./$icon"
        [ ! -f "$root/$icon" ] || [ "$(png_size "$root/$icon")" = "${size}x${size}" ] ||
            fail "$icon is $(png_size "$root/$icon")"
    done
    expect "./usr/share/icons/hicolor/scalable/apps/corvane.svg"
    expect "./usr/share/man/man1/corvane.1.gz"
    expect "./usr/share/doc/corvane/copyright"
    expect "./usr/share/doc/corvane/changelog.gz"
    [ -z "$missing" ] || fail "missing from the package:$missing"

    strays=$(grep -vE '^\./(usr/?$|usr/(bin|lib/corvane|share)(/|$))' "$list" |
        grep -v -e '/$' || true)
    [ -z "$strays" ] || fail "outside its folders: $strays"
    tests=$(grep -E '_test|tests|bench|devservice|frameshare_peer' "$list" || true)
    [ -z "$tests" ] || fail "test or benchmark files packaged: $tests"

    # Installed modules and programs carry no debug sections or build paths.
    for binary in "$root/usr/lib/corvane/corvane" "$root"/usr/lib/corvane/obs-plugins/64bit/*; do
        if readelf -S "$binary" | grep -q '\.debug_info'; then
            fail "$binary is not stripped"
        fi
        if readelf -d "$binary" | grep -qE 'RPATH|RUNPATH'; then
            fail "$binary keeps a library path"
        fi
    done

    desktop="$root/usr/share/applications/corvane.desktop"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "the menu entry does not validate"
    fi
    for line in "Exec=corvane" "Icon=corvane" "Type=Application"; do
        grep -qxF "$line" "$desktop" || fail "the menu entry lacks $line"
    done
    grep -qE '^Categories=(.*;)?AudioVideo;' "$desktop" || fail "the menu entry is not in AudioVideo"
    for key in Name Comment; do
        grep -qE "^$key=" "$desktop" && grep -qE "^$key\[zh_CN\]=" "$desktop" ||
            fail "the menu entry lacks an English or Chinese $key"
    done

    gzip -t "$root/usr/share/man/man1/corvane.1.gz" || fail "the manual page is no gzip file"
    zcat "$root/usr/share/man/man1/corvane.1.gz" | grep -q '^\.TH' || fail "the manual page has no .TH"

    # Linked libraries come from dpkg-shlibdeps, loaded ones are listed.
    depends=$(dpkg-deb -f "$deb" Depends)
    for package in libobs0 fonts-wqy-microhei libqt5webenginewidgets5 libqt5widgets5 libc6; do
        echo "$depends" | grep -qE "(^|, )$package( |,|$)" || fail "Depends lacks $package: $depends"
    done
    [ "$(dpkg-deb -f "$deb" Package)" = corvane ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Section)" = video ] || fail "section"
}

lintian_check() {
    deb=$(only_package "$1")
    report=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
    echo "$report"
    if echo "$report" | grep -q '^E: '; then
        fail "lintian reports errors"
    fi
}

run() {
    deb=$(only_package "$1") devservice=$2 media=$3 build_dir=$4 modules=$5
    [ -n "${DISPLAY:-}" ] || fail "needs the test X server (DISPLAY)"
    work=$(mktemp -d)
    service_pid="" program_pid=""
    stop() {
        for pid in $program_pid $service_pid; do
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        done
        rm -rf "$work"
    }
    trap stop EXIT
    mkdir -p "$work/root" "$work/home" "$media"
    dpkg-deb -x "$deb" "$work/root"
    (cd "$work/root" && find . | sort) >"$work/files-before.txt"

    # The launcher answers without a display.
    version=$(env -u DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/corvane" --version) ||
        fail "--version failed"
    [ "$version" = "corvane $(dpkg-deb -f "$deb" Version)" ] || fail "--version printed: $version"
    env -u DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/corvane" --help | grep -q -- '-c <url>' ||
        fail "--help does not list -c <url>"

    fifo="$work/service.fifo"
    mkfifo "$fifo"
    "$devservice" --port 0 --data "$work/service" --media "$media" >"$fifo" 2>"$work/service.log" &
    service_pid=$!
    port=$(head -n 1 "$fifo" || true)
    [ -n "$port" ] || fail "the development service did not start: $(cat "$work/service.log")"

    # A fresh user; the program's own settings folders come from HOME.
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u OBS_PLUGINS_PATH -u OBS_PLUGINS_DATA_PATH \
        HOME="$work/home" "$work/root/usr/bin/corvane" -c "http://127.0.0.1:$port" \
        >"$work/program.txt" 2>&1 &
    program_pid=$!

    shown=""
    for _ in $(seq 1 240); do
        if xdotool search --all --onlyvisible --pid "$program_pid" --name "^登录$" >/dev/null 2>&1; then
            shown=yes
            break
        fi
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.5
    done
    log=$(cat "$work/home/.config/lumora/logs"/*.txt 2>/dev/null || true)
    [ -n "$shown" ] || fail "no login dialog; the program's output: $(tail -n 30 "$work/program.txt")
its log: $(echo "$log" | tail -n 30)"

    tree="$work/root/usr/lib/corvane"
    echo "$log" | grep -qF "[HX2] Modules folder: $tree/obs-plugins/64bit" ||
        fail "modules not loaded from the unpacked tree: $(echo "$log" | grep 'Modules folder' || true)"
    # The running program's mappings: every module and the encoder's
    # runtime from the unpacked tree, nothing from the build tree.
    maps=$(cat "/proc/$program_pid/maps")
    for module in $modules vce-standin-runtime; do
        echo "$maps" | grep -qE " $tree/obs-plugins/64bit/$module\.so(\.1)?$" ||
            fail "$module is not loaded from the unpacked tree"
    done
    if echo "$maps $log" | grep -F "$build_dir"; then
        fail "the program used files of the build tree"
    fi

    # A run leaves the installed tree as it was (removing the package
    # removes everything).
    kill -TERM "$program_pid"
    wait "$program_pid" || true
    program_pid=""
    (cd "$work/root" && find . | sort) >"$work/files-after.txt"
    diff "$work/files-before.txt" "$work/files-after.txt" ||
        fail "the program wrote into its installed tree"
}

command=$1
shift
case "$command" in
build) build "$@" ;;
contents) contents "$@" ;;
lintian) lintian_check "$@" ;;
run) run "$@" ;;
*) fail "unknown check $command" ;;
esac
