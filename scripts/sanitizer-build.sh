# The clang build with the address and undefined-behaviour sanitizers that scripts/test-sanitizers
# and scripts/fuzz share: every target is also instrumented for libFuzzer's coverage, so that one
# build serves the suite and the fuzzers. Sourced, never run.
# configure_sanitizer_build ROOT BUILD: configures BUILD from ROOT's sources (again when asked).
configure_sanitizer_build() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  CC=clang CXX=clang++ cmake -S "$1" -B "$2" -G Ninja -DVORANTIS_SANITIZE=ON -DVORANTIS_FUZZ=ON \
    -DVORANTIS_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
}
