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
# The content of a sanitizer ignore list that C_FLAGS names counts too. Set for one call:
#   TOLVANE_DEPENDENCY_PREFIXES  a ;-separated CMake prefix path, so that one library finds another
#   TOLVANE_CMAKE_SUBDIR         the folder of the source that holds its CMakeLists.txt (the top one
#                                when unset)
#   TOLVANE_UNSIGNED_UPSTREAM    1 for a source whose upstream tarball's detached signature the
#                                archive does not serve: see _debian_source_unpack_verified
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

# Unpacks a source package whose files apt downloaded but would not unpack because the upstream
# tarball's detached signature (*.orig*.asc), which the .dsc lists, is missing from the archive.
# apt checked the .dsc against the archive's signed index; here every file the .dsc lists is
# checked against the .dsc's SHA-256 sums and sizes, and only a missing upstream signature is
# let pass (with nothing to check the tarball against, dpkg-source would only have warned).
# Then dpkg-source unpacks it and applies Debian's patches, its own checks left to ours.
_debian_source_unpack_verified()
{
    local folder=$1 dsc
    dsc=$(find "$folder" -maxdepth 1 -name '*.dsc' | head -n 1)
    [ -n "$dsc" ] || { echo "no .dsc was downloaded" >&2; return 1; }

    local listed
    listed=$(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3 { print }' "$dsc")
    [ -n "$listed" ] || { echo "$(basename "$dsc") lists no SHA-256 sums" >&2; return 1; }

    local sum size name checked=0
    while read -r sum size name; do
        case $name in */*|.*|"") echo "$(basename "$dsc") lists a file named '$name'" >&2; return 1 ;; esac
        if [ ! -f "$folder/$name" ]; then
            case $name in
                *.orig.tar.*.asc|*.orig-*.tar.*.asc)
                    echo "$name is missing: the upstream tarball is checked by its sum alone"
                    continue ;;
            esac
            echo "$name, which $(basename "$dsc") lists, was not downloaded" >&2
            return 1
        fi
        if [ "$(stat -c %s "$folder/$name")" != "$size" ] \
           || [ "$(sha256sum "$folder/$name" | cut -d' ' -f1)" != "$sum" ]; then
            echo "$name does not match the SHA-256 sum and size that $(basename "$dsc") gives" >&2
            return 1
        fi
        checked=$((checked + 1))
    done <<<"$listed"

    [ "$checked" -ge 2 ] || { echo "too few files of $(basename "$dsc") to unpack" >&2; return 1; }
    echo "$checked files match $(basename "$dsc")"
    (cd "$folder" && dpkg-source --no-check -x "$(basename "$dsc")")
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
        case $flag in -fsanitize-ignorelist=*|-fsanitize-coverage-ignorelist=*) ignorelists+=("${flag#*=}") ;; esac
    done
    local ignored
    ignored=$(cat /dev/null "${ignorelists[@]}" | sha1sum | cut -d' ' -f1)
    # The version apt would install from the system's lists (a binary rebuild's +bN left out).
    version=$(apt-cache policy "$binary" 2>/dev/null | awk '/Candidate:/ { print $2 }' | sed -E 's/\+b[0-9]+$//')
    [ "$version" = "(none)" ] && version=""
    local subdir=${TOLVANE_CMAKE_SUBDIR:-}
    stamp="$source=${version:-any} patches=$patches cflags=$cflags $* prefixes=${TOLVANE_DEPENDENCY_PREFIXES:-} ${subdir:+subdir=$subdir }ignorelists=$ignored"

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
    # The unpacked source is patched once: a new version or a change in our patches unpacks it anew.
    local fetched unpacked="${version:-any} patches=$patches"
    fetched=$(cat "$prefix/source/version" 2>/dev/null || true)

    if [ -z "$source_dir" ] || [ "$fetched" != "$unpacked" ]; then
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
        if [ "${TOLVANE_UNSIGNED_UPSTREAM:-}" = 1 ]; then
            # apt-get stops at the missing signature: what it did download is checked here.
            (cd "$prefix/source" && apt-get "${apt_options[@]}" source --download-only "$wanted") \
                || echo "apt-get source $source reported errors; checking what it downloaded"
            _debian_source_unpack_verified "$prefix/source"
        else
            (cd "$prefix/source" && apt-get "${apt_options[@]}" source "$wanted")
        fi
        source_dir=$(find "$prefix/source" -mindepth 1 -maxdepth 1 -type d -name "$source-*" | head -n 1)
        [ -n "$source_dir" ] || { echo "no source of $source was unpacked" >&2; return 1; }

        for patch in "${patch_files[@]}"; do
            echo "Applying $(basename "$patch")"
            patch -d "$source_dir" -p1 --forward --batch <"$patch"
        done
        echo "$unpacked" >"$prefix/source/version"
    fi

    local launcher=()
    if command -v ccache >/dev/null; then
        local extra
        extra=$(IFS=:; echo "${ignorelists[*]}")
        launcher=("-DCMAKE_C_COMPILER_LAUNCHER=$(command -v cmake);-E;env;CCACHE_SLOPPINESS=time_macros;CCACHE_BASEDIR=$source_dir;CCACHE_NOHASHDIR=1;CCACHE_EXTRAFILES=$extra;$(command -v ccache)")
    fi

    rm -rf "$prefix/build" "$prefix/install"
    cmake -S "$source_dir${subdir:+/$subdir}" -B "$prefix/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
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

# The flags Debian's builds of the codec libraries compile with where they change what is
# decoded, so that the plug-in's copies give the same samples as Debian's shared libraries
# (OwnCodecLibraries compares them). Each package's configure puts its own optimisation flags in
# front of Debian's CFLAGS, whose -O2 (last) wins; Debian's hardening flags change no result.
#   libogg      configure's "-O2 -ffast-math -fsigned-char" for Linux (bit packing only)
#   libvorbis   configure's "-O3 -ffast-math -mno-ieee-fp -fsigned-char -D_REENTRANT" for x86
#               Linux, at Debian's -O2: the floor, residue and MDCT arithmetic depends on them
#   libFLAC     configure's "-O3 -funroll-loops" at Debian's -O2; decoding is exact integer
#               arithmetic whatever the flags, and configure defines FLAC__NO_DLL for a static
#               build, as its CMake build does for whoever links it
#   libmpg123   configure's "-O2 -fomit-frame-pointer -funroll-all-loops -finline-functions
#               -ffast-math"; Debian leaves --with-cpu at configure's x86-64 choice (OPT_MULTI with
#               the x86-64 SSE and AVX synths and the generic ones, picked at run time), which is
#               what the CMake port compiles for amd64 with its defaults
# CMake's Release flags (-O3 -DNDEBUG) are replaced by these, NDEBUG kept where Debian's build
# defines it (FLAC's configure does).
TOLVANE_OGG_CFLAGS="-O2 -ffast-math -fsigned-char"
TOLVANE_VORBIS_CFLAGS="-O2 -ffast-math -mno-ieee-fp -fsigned-char -D_REENTRANT"
TOLVANE_FLAC_CFLAGS="-O2 -funroll-loops -DNDEBUG"
TOLVANE_MPG123_CFLAGS="-O2 -fomit-frame-pointer -funroll-all-loops -finline-functions -ffast-math"

# build_codec_libraries PREFIX C_FLAGS [CMAKE OPTION...]
# libogg, libvorbis (with vorbisfile and vorbisenc), libFLAC and libmpg123, as JUCE's FLAC and Ogg
# Vorbis formats and processor/Mpg123AudioFormat call them, installed under PREFIX/ogg/install,
# PREFIX/vorbis/install, PREFIX/flac/install and PREFIX/mpg123/install (the folder CMake takes as
# TOLVANE_CODECS_DIR). C_FLAGS comes first and each library's flags above after it. libvorbis is
# given the libogg built here by path: its FindOgg would otherwise take the system's through
# pkg-config. libFLAC is built without Ogg FLAC, which JUCE never opens; libmpg123 without its
# output library, programs and network code.
build_codec_libraries()
{
    local prefix=$1 cflags=$2
    shift 2
    mkdir -p "$prefix"
    prefix=$(cd "$prefix" && pwd)
    local ogg="$prefix/ogg/install" vorbis_flags=$TOLVANE_VORBIS_CFLAGS
    # clang (the fuzz build) has no -mno-ieee-fp, which only changes how x87 code compares.
    case " $* " in *" -DCMAKE_C_COMPILER=clang"*) vorbis_flags=${vorbis_flags/-mno-ieee-fp /} ;; esac
    build_debian_library libogg libogg0 "$prefix/ogg" "$cflags $TOLVANE_OGG_CFLAGS" "$@" \
        -DCMAKE_C_FLAGS_RELEASE= -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF
    TOLVANE_DEPENDENCY_PREFIXES="$ogg" \
        build_debian_library libvorbis libvorbis0a "$prefix/vorbis" "$cflags $vorbis_flags" "$@" \
        -DCMAKE_C_FLAGS_RELEASE= "-DOGG_INCLUDE_DIR=$ogg/include" "-DOGG_LIBRARY=$ogg/lib/libogg.a"
    local found
    found=$(sed -n 's/^OGG_LIBRARY:[A-Z]*=//p' "$prefix/vorbis/build/CMakeCache.txt")
    if [ "$found" != "$ogg/lib/libogg.a" ]; then
        echo "libvorbis was configured with the libogg at '$found', not $ogg/lib/libogg.a" >&2
        return 1
    fi
    build_debian_library flac libflac12 "$prefix/flac" "$cflags $TOLVANE_FLAC_CFLAGS" "$@" \
        -DCMAKE_C_FLAGS_RELEASE= -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
        -DBUILD_DOCS=OFF -DBUILD_CXXLIBS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF
    TOLVANE_CMAKE_SUBDIR=ports/cmake TOLVANE_UNSIGNED_UPSTREAM=1 \
        build_debian_library mpg123 libmpg123-0 "$prefix/mpg123" "$cflags $TOLVANE_MPG123_CFLAGS" "$@" \
        -DCMAKE_C_FLAGS_RELEASE= -DCMAKE_ASM_FLAGS_RELEASE= -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF \
        -DNETWORK=OFF
}

# The plug-in's codec libraries: compiled hidden, as libsndfile is.
TOLVANE_CODECS_CFLAGS="-fvisibility=hidden"
