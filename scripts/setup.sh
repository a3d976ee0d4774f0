# Sourced by ./play and ./test: make sure every Debian package the build and the game need is here.
# As root the missing ones are installed with apt-get; otherwise the one line to run is printed.

SHELFWISE_EXTRA_PACKAGES=()
SHELFWISE_PACKAGES=(
  cmake ninja-build pkg-config g++ ccache lld
  clang libclang-rt-14-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libbox2d-dev
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libzip-dev libssl-dev libmbedtls-dev libicu-dev libfontconfig-dev
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-color-emoji fonts-noto-core fonts-noto-cjk
  openssl zip unzip sox
  xvfb xdotool python3
)

# The web build's and its tests' (./play --web, ./test --web): Debian's emscripten, the tools that
# fetch and unpack the libraries' sources, fontTools for the page's fonts, Chromium for the tests
# (npm comes with node, or from Debian's npm where node has none: scripts/web-test).
SHELFWISE_WEB_PACKAGES=(
  emscripten dpkg-dev xz-utils python3-fonttools chromium
)

shelfwise_missing_packages() {
  local p missing=()
  for p in "${SHELFWISE_PACKAGES[@]}" "${SHELFWISE_EXTRA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]}"
}

shelfwise_setup() {
  local missing
  missing=$(shelfwise_missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    # shellcheck disable=SC2086
    if ! apt-get install -y -q --no-install-recommends $missing; then
      apt-get update -q && apt-get install -y -q --no-install-recommends $missing || return 1
    fi
  else
    echo "Some packages are missing. Run this once, then try again:"
    echo "  sudo apt-get install -y $missing"
    return 1
  fi
}

# shelfwise_setup with the web build's packages too.
shelfwise_web_setup() {
  SHELFWISE_EXTRA_PACKAGES=("${SHELFWISE_WEB_PACKAGES[@]}")
  shelfwise_setup
  local status=$?
  SHELFWISE_EXTRA_PACKAGES=()
  return $status
}

shelfwise_jobs() { nproc 2>/dev/null || echo 2; }
