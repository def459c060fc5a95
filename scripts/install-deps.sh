#!/usr/bin/env bash
# Installs what building, running and testing Korvane need. Safe to run again:
# it asks the package manager only for what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-declarative-dev qt6-charts-dev qt6-svg-dev qt6-multimedia-dev
  qt6-image-formats-plugins qt6-qpa-plugins
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript qml6-module-qt-labs-platform
  qml6-module-qt-labs-settings qml6-module-qt-labs-folderlistmodel qml6-module-qtcharts
  qml6-module-qt5compat-graphicaleffects
  qml6-module-qttest qml6-module-qtqml-models
  libgl-dev libxkbcommon-dev
  libsqlite3-dev libssl-dev libplist-dev libplist++-dev libexiv2-dev libheif-dev
  # Video stills and playing videos in the decoding process.
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  # The encoders the tests make real camera and phone files with (HEVC, H.264, ProRes, WebP,
  # TIFF; HEIC; baseline and progressive JPEG).
  ffmpeg libheif-examples libjpeg-turbo-progs
  libbenchmark-dev fonts-materialdesignicons-webfont
  # The marks that stand for a line break or another control character in a name or a
  # cell (␊, ␀ …): no other installed font draws them, so they showed as boxes.
  fonts-symbola
  # A test destroys the app's window from another X client, as a desktop's "kill window" does.
  xdotool
  zsh sqlite3 xvfb xauth poppler-utils curl unzip zip desktop-file-utils
  fdupes jdupes python3
  libimobiledevice-utils ideviceinstaller usbmuxd rsync pkexec gmt-gshhg-low libnetcdf-dev testdisk
  # A small XFS image, where reflinked files share blocks, for the secure wipe's tests.
  xfsprogs
  # A real document writer, whose documents the file recovery's tests carve.
  ghostscript
)

if [[ "$(uname -s)" == "Darwin" ]]; then
  echo "On macOS, install the dependencies with Homebrew:"
  echo "  brew install cmake ninja qt sqlite openssl@3 libplist exiv2 libheif ffmpeg jpeg-turbo google-benchmark poppler fdupes jdupes netcdf"
  echo "and the Material Design Icons webfont (materialdesignicons-webfont.ttf) under /usr/local/share/fonts."
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
