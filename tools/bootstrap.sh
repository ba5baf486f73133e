#!/usr/bin/env bash
# Sets up a Debian 12 machine for the client and then builds it.
#   tools/bootstrap.sh run   install what is missing, build the program and start it on the sample
#                            work directory (it needs an X display; see the README)
#   tools/bootstrap.sh test  install, build and run the whole test suite headless, then again under the
#                            address and thread sanitizers, then build and briefly run every fuzz target
set -euo pipefail

mode="${1:-test}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUARVEL_BUILD_DIR:-$root/build}"

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  libgtest-dev libgmock-dev libbenchmark-dev
  libluajit-5.1-dev libssl-dev openssl libprotobuf-dev protobuf-compiler
  libboost-dev libspdlog-dev libfmt-dev nlohmann-json3-dev libcpp-httplib-dev
  libpng-dev libturbojpeg0-dev libgif-dev libstb-dev zlib1g-dev liblzma-dev xz-utils libbrotli-dev libfreetype-dev fonts-dejavu-core
  libphysfs-dev libarchive-dev libinih-dev libutfcpp-dev libqrcodegencpp-dev uuid-dev libabsl-dev
  libglew-dev libx11-dev libxcursor-dev libxtst-dev libgl-dev libgl1-mesa-dri libopenal-dev libvorbis-dev libogg-dev
  xvfb xauth xfonts-base locales zbar-tools python3
  clang libclang-rt-14-dev llvm clang-format
)
# The HTML tests run reference implementations under node, installed with npm from the npm registry.
# A machine that has node and npm already (from another source) keeps them.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

install_packages() {
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${packages[@]}"
}

# The packages of the list that are not installed yet, one a line.
missing_packages() {
  local installed
  installed="$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null \
    | awk '$2 == "ii" { print $1 }' || true)"
  local package
  for package in "${packages[@]}"; do
    grep -qxF "$package" <<<"$installed" || echo "$package"
  done
}

# Asks the package manager only when something is missing, so a start needs no network.
install_missing_packages() {
  local missing
  mapfile -t missing < <(missing_packages)
  if [ "${#missing[@]}" -eq 0 ]; then
    return
  fi
  echo "Installing missing packages: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
}

# The helper tests check that parsing ignores the process locale, so a German locale must exist.
ensure_test_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
}

# The sources stay as .clang-format writes them; a file that does not is named with its first changes.
check_format() {
  local -a files
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git -C "$root" ls-files '*.cpp' '*.h')
  else
    mapfile -t files < <(cd "$root" && find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
  fi
  (cd "$root" && clang-format --dry-run --Werror "${files[@]}")
}

# Only the program: the tests and benchmarks are built by the test command.
configure_and_build_program() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" -j"$(nproc)" --target quarvel
}

# The test mode's stages, each timed; the times are printed at the end, also when a stage fails.
stage_times=()
current_stage=""
current_start=0

run_stage() {
  current_stage="$1"
  current_start=$SECONDS
  shift
  echo "==> $current_stage"
  "$@"
  stage_times+=("$(printf '%-26s %6d s' "$current_stage" $((SECONDS - current_start)))")
  echo "==> $current_stage: done in $((SECONDS - current_start)) s"
  current_stage=""
}

report_stages() {
  if [ -n "$current_stage" ]; then
    stage_times+=("$(printf '%-26s %6d s  FAILED' "$current_stage" $((SECONDS - current_start)))")
  fi
  local pid
  for pid in "${background_stages[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  echo "==> stage times"
  printf '    %s\n' "${stage_times[@]}"
  printf '    %-26s %6d s\n' "total" "$SECONDS"
}

# A test stage spends most of its time in one long test (the whole suite as one process) while the
# other processors wait, and the next configuration's build needs the processor: on a machine with
# room for both they run at the same time. The tests keep every processor and the build runs at a
# lower priority, so it takes only what the tests leave and their waits stay as short as alone.
# Each stage gets its own time; the background stage's output is shown once it ends.
# QUARVEL_CI_OVERLAP=0 or 1 overrides the check.
background_stages=()
build_priority=()

machine_allows_overlap() {
  case "${QUARVEL_CI_OVERLAP:-}" in
    0) return 1 ;;
    1) return 0 ;;
  esac
  local available_kb
  available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || echo 0)
  # The compilers of a full-width sanitizer build and a test run beside them need about 16 GiB.
  [ "$(nproc)" -ge 8 ] && [ "${available_kb:-0}" -ge $((16 * 1024 * 1024)) ]
}

# run_together <name> <command> <name> <command> [<name> <command> ...]: the first stage in the
# background, the others one after the other in the foreground; fails when any fails.
run_together() {
  local background_name="$1" background="$2"
  shift 2
  local -a foreground=("$@")
  local i
  if ! machine_allows_overlap; then
    run_stage "$background_name" "$background"
    for ((i = 0; i < ${#foreground[@]}; i += 2)); do
      run_stage "${foreground[i]}" "${foreground[i + 1]}"
    done
    return
  fi
  local log="$build/stage-logs/${background_name// /-}.log"
  mkdir -p "$build/stage-logs"
  rm -f "$log.time"
  echo "==> $background_name (beside the next stages; its output follows when it ends)"
  (
    start=$SECONDS
    trap 'echo $((SECONDS - start)) >"$log.time"' EXIT
    "$background"
  ) >"$log" 2>&1 &
  local pid=$!
  background_stages+=("$pid")
  build_priority=(nice -n 10)
  for ((i = 0; i < ${#foreground[@]}; i += 2)); do
    run_stage "${foreground[i]}" "${foreground[i + 1]}"
  done
  build_priority=()
  local status=0
  wait "$pid" || status=$?
  background_stages=()
  echo "==> output of $background_name"
  cat "$log"
  local elapsed
  elapsed=$(cat "$log.time" 2>/dev/null || echo 0)
  if [ "$status" -ne 0 ]; then
    stage_times+=("$(printf '%-26s %6d s  FAILED' "$background_name" "$elapsed")")
    echo "==> $background_name FAILED after $elapsed s" >&2
    return "$status"
  fi
  stage_times+=("$(printf '%-26s %6d s  (overlapped)' "$background_name" "$elapsed")")
  echo "==> $background_name: done in $elapsed s"
}

# Configures and builds one configuration with the compiler cache. The sanitizer configurations
# build only the programs the tests run (the benchmarks stay in the plain build).
build_configuration() {
  local folder="$1"
  shift
  cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  ccache --zero-stats >/dev/null
  "${build_priority[@]}" cmake --build "$folder" -j"$(nproc)"
  show_cache_hits
}

show_cache_hits() {
  ccache --show-stats | grep -m 3 -E '^ *(Cacheable calls|Hits|Uncacheable calls):' || true
}

# The leak checker stops every thread of a test program at its exit; now and then its own tracer
# crashes there ("LeakSanitizer has encountered a fatal error") after the test itself passed. When
# every failure of a run is that crash, those tests run once more and decide; any other failure
# fails the run as it is.
run_tests() {
  local folder="$1"
  (
    cd "$folder"
    export ALSOFT_DRIVERS=null QUARVEL_NO_DIALOG=1
    local output="$folder/Testing/ctest-output.txt"
    mkdir -p "$folder/Testing"
    local status=0
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
      ctest --output-on-failure --timeout 300 -j"$(nproc)" 2>&1 | tee "$output" || status=$?
    ((status == 0)) && return 0
    local failed tracer
    failed=$(grep -c . "$folder/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
    tracer=$(grep -c "LeakSanitizer has encountered a fatal error" "$output" || true)
    if [[ "$failed" -gt 0 && "$failed" == "$tracer" ]]; then
      echo "==> $failed test(s) failed only by the leak checker's tracer crashing at exit; running them again"
      xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        ctest --output-on-failure --timeout 300 --rerun-failed
      return
    fi
    return "$status"
  )
}

# The fuzz targets are built by clang with libFuzzer in a folder of their own; fuzz/CMakeLists.txt
# says how targets and their seeds are found.
build_fuzz_targets() {
  local folder="$1"
  CC=clang CXX=clang++ cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARVEL_FUZZ=ON -DQUARVEL_BUILD_TESTS=OFF "${checked_flags[@]}"
  ccache --zero-stats >/dev/null
  "${build_priority[@]}" cmake --build "$folder" -j"$(nproc)"
  show_cache_hits
}

# Runs one target for a while on its seeds and records how it ended; its output goes to a log that
# is shown if it fails.
fuzz_one() {
  local folder="$1" name="$2" program="$3" seeds="$4"
  local work="$folder/runs/$name"
  local corpora=("$work/corpus" "$work/seeds")
  if [ -d "$root/fuzz/corpus/$name" ]; then corpora+=("$root/fuzz/corpus/$name"); fi
  local status=0
  if [ -n "$seeds" ] && ! "$seeds" "$work/seeds" >"$work/seeds.log" 2>&1; then
    echo "the seed program $seeds failed" >>"$work/seeds.log"
    status=1
  # New inputs go to the first folder only, so the committed corpus stays as it is.
  elif ! "${build_priority[@]}" "$program" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" "${corpora[@]}" >"$work/fuzz.log" 2>&1; then
    status=1
  fi
  echo "$status" >"$work/status"
}

run_fuzz_targets() {
  local folder="$1"
  local list="$folder/fuzz_targets.txt"
  local parallel
  parallel="$(nproc)"
  local -a names=()
  local name program seeds
  if [ ! -s "$list" ]; then
    echo "fuzz: no targets listed in $list" >&2
    return 1
  fi
  # The targets are started and waited for in a shell of their own: its jobs are only theirs, while
  # this one may also run a test stage in the background, which is not theirs to count or to reap.
  (
    while read -r name program seeds; do
      rm -rf "$folder/runs/$name"
      mkdir -p "$folder/runs/$name/corpus" "$folder/runs/$name/seeds"
      while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
      fuzz_one "$folder" "$name" "$program" "${seeds:-}" &
    done <"$list"
    wait
  )
  while read -r name program seeds; do names+=("$name"); done <"$list"
  local failed=0 work
  for name in "${names[@]}"; do
    work="$folder/runs/$name"
    if [ "$(cat "$work/status" 2>/dev/null)" = 0 ]; then
      echo "fuzz: $name: $(grep -hoE '^INFO: seed corpus: files: [0-9]+|^Done .*' "$work/fuzz.log" | sed 's/^INFO: //' | paste -sd ';')"
    else
      failed=1
      echo "fuzz: $name FAILED; the end of its output:" >&2
      tail -n 80 "$work/seeds.log" "$work/fuzz.log" >&2 2>/dev/null || true
    fi
  done
  return "$failed"
}

fuzz_seconds="${QUARVEL_FUZZ_SECONDS:-30}"
# The sanitizer and fuzz builds compile in about half the time at -O1 (the level the sanitizers'
# makers advise) with line tables only, which is all their reports need.
checked_flags=(
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
)

case "$mode" in
  run)
    install_missing_packages
    configure_and_build_program
    cd "$root/sample"
    exec "$build/quarvel"
    ;;
  test)
    trap report_stages EXIT
    run_stage "packages" install_packages
    run_stage "test locale" ensure_test_locale
    run_stage "format check" check_format
    # Everything the run makes stays inside the build folder: a fresh clone starts cold and a
    # repeated run reuses its own compiler cache.
    export CCACHE_DIR="$build/ccache" CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
    plain_tests() { run_tests "$build"; }
    address_build() { build_configuration "$build/address" -DQUARVEL_SANITIZER=address "${checked_flags[@]}"; }
    address_tests() { run_tests "$build/address"; }
    thread_build() { build_configuration "$build/thread" -DQUARVEL_SANITIZER=thread "${checked_flags[@]}"; }
    thread_tests() { run_tests "$build/thread"; }
    fuzz_build() { build_fuzz_targets "$build/fuzz"; }
    fuzz_runs() { run_fuzz_targets "$build/fuzz"; }
    run_stage "plain build" build_configuration "$build"
    # Each configuration's tests run while the next configuration builds; the last ones also
    # while the fuzz targets run.
    run_together "plain tests" plain_tests "address sanitizer build" address_build
    run_together "address sanitizer tests" address_tests "thread sanitizer build" thread_build
    run_together "thread sanitizer tests" thread_tests "fuzz build" fuzz_build "fuzz runs" fuzz_runs
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
