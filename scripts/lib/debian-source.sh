# Sourced by scripts/build, scripts/test, scripts/bench, scripts/sanitize and scripts/fuzz.
#
# build_debian_library SOURCE BINARY PREFIX C_FLAGS [CMAKE OPTION...]
#
# Builds Debian's source package SOURCE (whose library package is BINARY) as a static,
# position-independent library installed under PREFIX/install: Debian's own patches applied,
# then ours from scripts/patches/SOURCE/, in order. The source comes through the system's own apt
# sources, each `deb` line read as `deb-src`, with lists and cache of its own under PREFIX/apt
# (the system's apt setup is left alone), so a machine behind a mirror fetches from its mirror.
# The first build needs the network; later ones reuse what PREFIX holds for as long as the
# system's version of BINARY, our patches, C_FLAGS and the options stay the same.
# The content of a sanitizer ignore list that C_FLAGS names counts too. TOLVANE_DEPENDENCY_PREFIXES
# (a ;-separated CMake prefix path) lets one library find another.

_debian_source_sudo()
{
    [ "$(id -u)" -eq 0 ] || echo sudo
}

# Writes the system's apt sources as source-package sources into the folder: one-line entries
# into sources.list, deb822 stanzas into sources.list.d/*.sources.
_debian_source_lists()
{
    local dir=$1 f
    mkdir -p "$dir/sources.list.d"
    : >"$dir/sources.list"

    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >>"$dir/sources.list"
    done

    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # Stanzas that list the deb type get deb-src in its place; the others are dropped.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             {
                 keep = 0; out = ""
                 n = split ($0, lines, "\n")
                 for (i = 1; i <= n; i++) {
                     line = lines[i]
                     if (line ~ /^[Tt]ypes:/) {
                         if (line ~ /[[:space:]]deb([[:space:]]|$)/) keep = 1
                         line = "Types: deb-src"
                     }
                     if (line ~ /^[Ee]nabled:[[:space:]]*[Nn]o/) keep = 0
                     out = out line "\n"
                 }
                 if (keep) printf "%s\n", out
             }' "$f" >"$dir/sources.list.d/$(basename "$f")"
    done
}

build_debian_library()
{
    local source=$1 binary=$2 prefix=$3 cflags=$4
    shift 4
    local root patches version stamp
    root=$(pwd)
    mkdir -p "$prefix"
    prefix=$(cd "$prefix" && pwd)
    local patch_files=() patch
    for patch in "$root"/scripts/patches/"$source"/*.patch; do
        [ -f "$patch" ] && patch_files+=("$patch")
    done
    patches=$(cat /dev/null "${patch_files[@]}" | sha1sum | cut -d' ' -f1)
    # Ignore lists change what is compiled without changing the command line: their content goes
    # into the stamp, and into ccache's hash below.
    local ignorelists=() flag
    for flag in $cflags; do
        case $flag in -fsanitize-ignorelist=*) ignorelists+=("${flag#*=}") ;; esac
    done
    local ignored
    ignored=$(cat /dev/null "${ignorelists[@]}" | sha1sum | cut -d' ' -f1)
    # The version apt would install from the system's lists (a binary rebuild's +bN left out).
    version=$(apt-cache policy "$binary" 2>/dev/null | awk '/Candidate:/ { print $2 }' | sed -E 's/\+b[0-9]+$//')
    [ "$version" = "(none)" ] && version=""
    stamp="$source=${version:-any} patches=$patches cflags=$cflags $* prefixes=${TOLVANE_DEPENDENCY_PREFIXES:-} ignorelists=$ignored"

    if [ "$(cat "$prefix/built" 2>/dev/null)" = "$stamp" ]; then
        return 0
    fi

    if ! command -v dpkg-source >/dev/null; then
        echo "Installing: dpkg-dev"
        $(_debian_source_sudo) apt-get update
        DEBIAN_FRONTEND=noninteractive $(_debian_source_sudo) apt-get install -y --no-install-recommends dpkg-dev
    fi

    local source_dir
    source_dir=$(find "$prefix/source" -mindepth 1 -maxdepth 1 -type d -name "$source-*" 2>/dev/null | head -n 1 || true)
    local fetched
    fetched=$(cat "$prefix/source/version" 2>/dev/null || true)

    if [ -z "$source_dir" ] || { [ -n "$version" ] && [ "$fetched" != "$version" ]; }; then
        echo "Fetching Debian's source of $source ${version:-}"
        rm -rf "$prefix/apt" "$prefix/source"
        mkdir -p "$prefix/apt/lists/partial" "$prefix/apt/cache" "$prefix/source"
        _debian_source_lists "$prefix/apt"
        # Downloads run as the caller: root's usual user for them, _apt, may not write here.
        local apt_options=(-o "Dir::Etc::SourceList=$prefix/apt/sources.list"
                           -o "Dir::Etc::SourceParts=$prefix/apt/sources.list.d"
                           -o "Dir::State::Lists=$prefix/apt/lists" -o "Dir::Cache=$prefix/apt/cache"
                           -o "APT::Sandbox::User=$(id -un)")
        # Sources of other vendors may offer no source packages; what matters is that the
        # package below is found.
        apt-get "${apt_options[@]}" update || echo "apt-get update reported errors; fetching $source anyway"
        local wanted=$source
        [ -n "$version" ] && wanted="$source=$version"
        (cd "$prefix/source" && apt-get "${apt_options[@]}" source "$wanted")
        source_dir=$(find "$prefix/source" -mindepth 1 -maxdepth 1 -type d -name "$source-*" | head -n 1)
        [ -n "$source_dir" ] || { echo "no source of $source was unpacked" >&2; return 1; }

        for patch in "${patch_files[@]}"; do
            echo "Applying $(basename "$patch")"
            patch -d "$source_dir" -p1 --forward --batch <"$patch"
        done
        echo "${version:-}" >"$prefix/source/version"
    fi

    local launcher=()
    if command -v ccache >/dev/null; then
        local extra
        extra=$(IFS=:; echo "${ignorelists[*]}")
        launcher=("-DCMAKE_C_COMPILER_LAUNCHER=$(command -v cmake);-E;env;CCACHE_SLOPPINESS=time_macros;CCACHE_BASEDIR=$source_dir;CCACHE_NOHASHDIR=1;CCACHE_EXTRAFILES=$extra;$(command -v ccache)")
    fi

    rm -rf "$prefix/build" "$prefix/install"
    cmake -S "$source_dir" -B "$prefix/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          "-DCMAKE_C_FLAGS=$cflags" -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF \
          -DCMAKE_INSTALL_PREFIX="$prefix/install" -DCMAKE_INSTALL_LIBDIR=lib \
          "-DCMAKE_PREFIX_PATH=${TOLVANE_DEPENDENCY_PREFIXES:-}" "${launcher[@]}" "$@"
    cmake --build "$prefix/build" -j "${jobs:-$(nproc)}" --target install
    echo "$stamp" >"$prefix/built"
}

# The plug-in's libsndfile: compiled hidden, so that none of its symbols leaves the bundle.
TOLVANE_SNDFILE_CFLAGS="-fvisibility=hidden"

# build_libsndfile PREFIX C_FLAGS [CMAKE OPTION...]
# libsndfile with only its built-in formats, as the plug-in (TOLVANE_SNDFILE_CFLAGS) and the fuzz
# targets (their sanitizers and coverage) link it.
build_libsndfile()
{
    local prefix=$1 cflags=$2
    shift 2
    build_debian_library libsndfile libsndfile1 "$prefix" "$cflags" "$@" \
        -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_REGTEST=OFF \
        -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF \
        -DINSTALL_PKGCONFIG_MODULE=OFF
}

# build_codec_libraries PREFIX C_FLAGS [CMAKE OPTION...]
# libogg, libvorbis (with vorbisfile and vorbisenc) and libFLAC, as JUCE's FLAC and Ogg Vorbis
# formats call them, installed under PREFIX/ogg/install, PREFIX/vorbis/install and
# PREFIX/flac/install; libvorbis finds the libogg built here. libFLAC is built without Ogg FLAC,
# which JUCE never opens.
build_codec_libraries()
{
    local prefix=$1 cflags=$2
    shift 2
    mkdir -p "$prefix"
    prefix=$(cd "$prefix" && pwd)
    build_debian_library libogg libogg0 "$prefix/ogg" "$cflags" "$@" \
        -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF
    TOLVANE_DEPENDENCY_PREFIXES="$prefix/ogg/install" \
        build_debian_library libvorbis libvorbis0a "$prefix/vorbis" "$cflags" "$@"
    build_debian_library flac libflac12 "$prefix/flac" "$cflags" "$@" \
        -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
        -DBUILD_CXXLIBS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF
}
