# wine for the scripts that run the Windows build; sourced.
#   $wine, $wineserver   the programs, from PATH or Debian's wine64 package
#   wine_ready PREFIX    makes the prefix whole first if it is new (wine
#                        would not finish one begun by hand)
#   wine_end PREFIX      ends the prefix's server and its devices, and waits
#                        for them, so that no later wine program meets them
#                        half gone
#   wine_own_frames PREFIX   wine draws every frame itself by the system's
#                        metrics, the whole caption as on Windows
#                        (Decorated=N), in its own Tahoma, with the frame
#                        buttons' Marlett
# Needs: wine64; for wine_own_frames fonts-wine.

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)

wine_ready()
{
    [ -f "$1/system.reg" ] && return 0
    WINEPREFIX=$1 "$wine" wineboot --init
    WINEPREFIX=$1 "$wineserver" -w
}

wine_end()
{
    WINEPREFIX=$1 "$wineserver" -k 2>/dev/null || true
    WINEPREFIX=$1 "$wineserver" -w 2>/dev/null || true
}

# Debian's wine does not find the fonts where fonts-wine puts them.
wine_own_frames()
{
    dpkg -s fonts-wine >/dev/null 2>&1 || { echo "missing: fonts-wine (apt-get install fonts-wine)" >&2; return 1; }
    WINEPREFIX=$1 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    cp /usr/share/wine/fonts/*.ttf "$1/drive_c/windows/Fonts/"
}
