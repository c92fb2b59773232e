# wine for the scripts that run the Windows build; sourced.
#   $wine, $wineserver   the programs, from PATH or Debian's wine64 package
#   wine_ready PREFIX    makes the prefix whole first if it is new (wine
#                        would not finish one begun by hand)
#   wine_end PREFIX      ends the prefix's server and its devices, and waits
#                        for them, so that no later wine program meets them
#                        half gone
# Needs: wine64.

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
