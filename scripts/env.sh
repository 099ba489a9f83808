# Sourced by the build scripts: ccache settings that let any clone reuse the cache.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
JOBS="${JOBS:-$(nproc)}"
# A miss takes the included files from the compiler's own dependency output
# instead of running the preprocessor a second time (a cold build's compiles
# cost about a tenth less). Results cached in the other mode are not found:
# the first run after the switch compiles everything once.
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
# The Release build's precompiled Qt headers: without these, ccache declines
# every source that uses one ("could not use precompiled header"). The header
# is built by the tree itself and its defines are the tree's own, so neither
# its fresh timestamp nor __DATE__-style macros can make a hit stale.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
