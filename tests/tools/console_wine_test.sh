#!/usr/bin/env bash
# The Windows converter's output where a Windows user sees it, under wine:
# on the console, through a pipe, in a redirected file, without a console.
# Checks the bytes each reader gets.
#   Usage: console_wine_test.sh WINE_RUN CONVERT_EXE
# A console needs a terminal: `script` gives one. Wine writes a console's
# text to the terminal in the terminal's charset (LC_CTYPE, UTF-8 here) and
# takes its ANSI code page from LANG (Polish: 1250). Its consoles start in
# code page 437 whatever the locale, so each case sets its own with chcp.
set -euo pipefail
wine_run=$(realpath "$1")
convert=$(realpath "$2")
export LANG=pl_PL.UTF-8 LC_CTYPE=C.UTF-8 LC_ALL=
work=$(mktemp -d "$(dirname "$wine_run")/console-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$convert" wsadnik-convert.exe
# The programs' DLLs beside the copy are found through wine-run.sh's WINEPATH.
failed=0

# in_terminal COMMAND: runs COMMAND (sh) with a terminal of 400 rows, so that
# `more` never waits for a key; prints what the terminal showed.
in_terminal() { SHELL=/bin/bash script -qec "stty rows 400 cols 80; $1" /dev/null < /dev/null; }
# cmd_line CP LINE: a cmd.exe command line, in console code page CP.
cmd_line() { printf '%q cmd /c %q' "$wine_run" "chcp $1 >nul & $2"; }

expect_has() {  # WHAT FILE BYTES(printf format)
    local expected
    expected=$(printf "$3" | od -An -tx1 | tr -d ' \n')
    if od -An -tx1 "$2" | tr -d ' \n' | grep -q "$expected"; then
        echo "ok: $1"
    else
        echo "FAILED: $1: no $(printf "$3" | od -An -c) in:"; od -c "$2" | head -8
        failed=1
    fi
}
expect_lacks() {  # WHAT FILE BYTES(printf format)
    if od -An -tx1 "$2" | tr -d ' \n' | grep -q "$(printf "$3" | od -An -tx1 | tr -d ' \n')"; then
        echo "FAILED: $1"; failed=1
    else
        echo "ok: $1"
    fi
}

# 1. A console gets UTF-16, right whatever its code page, 437 lacking "ź".
for cp in 852 437; do
    in_terminal "$(cmd_line $cp 'wsadnik-convert.exe --list-precincts')" > console-$cp.txt
    expect_has "console in code page $cp shows Rogóźno" console-$cp.txt 'Rog\303\263\305\272no -1'
done

# 2. A pipe gets the console's code page: what more, find and PowerShell read
# it in. (Wine's cmd makes `a | b` a temporary file, so the pipe is made by
# the shell here; wine's findstr is a stub.)
for cp in 852 1250 437 65001; do
    in_terminal "$(cmd_line $cp 'wsadnik-convert.exe --list-precincts') | cat > pipe-$cp.txt" > /dev/null
    in_terminal "$(cmd_line $cp 'wsadnik-convert.exe --help') | cat > help-$cp.txt" > /dev/null
done
expect_has "pipe in 852: Rogóźno -1" pipe-852.txt 'Rog\242\253no -1\r\n'
expect_has "pipe in 852: Łaźniki" pipe-852.txt '\r\n\235a\253niki\r\n'
expect_has "pipe in 852: Żdżary" pipe-852.txt '\r\n\275d\276ary\r\n'
expect_has "pipe in 852: Chąśno" pipe-852.txt '\r\nCh\245\230no\r\n'
expect_has "pipe in 1250: Rogóźno -1" pipe-1250.txt 'Rog\363\237no -1\r\n'
expect_has "pipe in 1250: Łaźniki" pipe-1250.txt '\r\n\243a\237niki\r\n'
expect_has "pipe in 437: what it lacks is a question mark" pipe-437.txt 'Rog\242?no -1\r\n'
expect_has "pipe in 437: Łaźniki" pipe-437.txt '\r\n?a?niki\r\n'
expect_has "pipe in 65001: UTF-8" pipe-65001.txt 'Rog\303\263\305\272no -1\r\n'
expect_has "help in 852: quotes and ellipsis as ASCII" help-852.txt \
    'wyj\230ciu standardowym wiersz "Dane zapisano w pliku ..."\r\n'
expect_has "help in 1250: quotes and ellipsis of 1250" help-1250.txt \
    'wyj\234ciu standardowym wiersz \204Dane zapisano w pliku \205\224\r\n'
for cp in 852 1250; do
    # One byte a character: every line within 79 columns, CR LF.
    if LC_ALL=C awk '{ sub(/\r$/, ""); if (length($0) > 79) { print; bad = 1 } } END { exit bad }' \
        help-$cp.txt; then echo "ok: help in $cp within 79 columns"
    else echo "FAILED: help in $cp wider than 79 columns"; failed=1; fi
done

# `| more` through a pipe: more decodes in the console's code page.
in_terminal "$(cmd_line 852 'wsadnik-convert.exe --list-precincts') | $(cmd_line 852 more)" > more-852.txt
expect_has "| more in 852 shows Rogóźno" more-852.txt 'Rog\303\263\305\272no -1'
expect_lacks "| more in 852 shows no box drawing" more-852.txt '\342\224'

# 3. A redirected file gets UTF-8 without a byte order mark, CR LF.
in_terminal "$(cmd_line 852 'wsadnik-convert.exe --list-precincts > file.txt')" > /dev/null
expect_has "file: UTF-8" file.txt 'Rog\303\263\305\272no -1\r\n'
expect_has "file: starts with the first name" file.txt 'Adam\303\263w\r\nBabice\r\n'
if [ "$(head -c 3 file.txt | od -An -tx1 | tr -d ' ')" = efbbbf ]; then
    echo "FAILED: file starts with a byte order mark"; failed=1
fi
iconv -f UTF-8 -t CP852 file.txt > file-in-852.txt
if cmp -s file-in-852.txt pipe-852.txt; then echo "ok: pipe and file say the same"
else echo "FAILED: pipe and file differ"; failed=1; fi

# stderr the same way: a refused precinct, exit code 64.
refused='wsadnik-convert.exe --kind W --kerg 1 --precinct Rogóźno punkty.txt'
set +e
in_terminal "$(cmd_line 852 "$refused") 2>&1 > /dev/null | cat > err-pipe.txt; exit \${PIPESTATUS[0]}" > /dev/null
code_pipe=$?
in_terminal "$(cmd_line 852 "$refused 2> err-file.txt")" > /dev/null
code_file=$?
set -e
[ "$code_pipe" = 64 ] && [ "$code_file" = 64 ] && echo "ok: exit code 64" \
    || { echo "FAILED: exit codes $code_pipe, $code_file"; failed=1; }
expect_has "stderr to a pipe in 852" err-pipe.txt 'Obr\251b "Rog\242\253no" nie wyst\251puje'
expect_has "stderr to a file in UTF-8" err-file.txt \
    'Obr\304\231b \342\200\236Rog\303\263\305\272no\342\200\235 nie wyst\304\231puje'

# 4. No console at all (started by a program with pipes): the ANSI code page,
# which wine takes from the locale (LC_ALL).
LC_ALL=pl_PL.UTF-8 "$wine_run" wsadnik-convert.exe --list-precincts < /dev/null 2>/dev/null | cat > no-console.txt
expect_has "no console: ANSI code page 1250" no-console.txt 'Rog\363\237no -1\r\n'

exit $failed
