#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine.
# Idempotent: a machine that already has everything installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v i686-w64-mingw32-g++ >/dev/null || need+=(g++-mingw-w64-i686)
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
command -v chromium >/dev/null || need+=(chromium)
# The page tests open their pages in Chromium's headless shell, the same engine.
command -v chromium-headless-shell >/dev/null || need+=(chromium-headless-shell)
# The Firefox suite (app/tests/firefox.test.js) drives Debian's own Firefox ESR.
command -v firefox-esr >/dev/null || need+=(firefox-esr)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
command -v file >/dev/null || need+=(file)
# The page draws in the fonts it carries; a sign outside them (⛶, an accented
# Latin letter) falls back to Arial, whose metrics Liberation has, rather than to
# whatever else happens to be installed.
dpkg -s fonts-liberation >/dev/null 2>&1 || need+=(fonts-liberation)
# The page build cuts its embedded fonts down with fonttools, whose WOFF2 output needs brotli.
dpkg -s fonttools >/dev/null 2>&1 || need+=(fonttools)
dpkg -s python3-brotli >/dev/null 2>&1 || need+=(python3-brotli)
# The printed protocol is read back from its PDF (pdftotext) and looked at page by page (pdftoppm).
command -v pdftotext >/dev/null && command -v pdftoppm >/dev/null || need+=(poppler-utils)
wine_ok=1
command -v wine >/dev/null || wine_ok=0
dpkg -s wine32:i386 >/dev/null 2>&1 || wine_ok=0
if [ "$wine_ok" = 0 ]; then need+=(wine wine32:i386); fi

if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}"
  if printf '%s\n' "${need[@]}" | grep -q ':i386'; then
    dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# Debian 12's own Node.js is 18; the test dependencies are pinned to versions that run on it.
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 18 ]; then
  echo "setup: Node.js 18 or newer is needed, this machine has $(node --version)." >&2
  echo "setup: install Debian 12's package (apt-get install nodejs npm) or a newer Node.js." >&2
  exit 1
fi

# The installed packages follow the lock file: a changed lock file installs again.
stamp=node_modules/.veltor-lock.sha256
lock=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -d node_modules/playwright-core ] || [ "$(cat "$stamp" 2>/dev/null)" != "$lock" ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund >/dev/null
  echo "$lock" > "$stamp"
fi
