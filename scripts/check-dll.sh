#!/bin/sh
# Checks a built px6.dll: its export table holds exactly the names of the
# expected list (generated from the public headers with the .def file), in
# count and spelling, and it imports only system DLLs.
#
#   sh scripts/check-dll.sh px6.dll px6_exports.txt [objdump]
set -e
dll=$1
expected=$2
objdump=${3:-i686-w64-mingw32-objdump}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/px6-check-dll.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

"$objdump" -p "$dll" > "$tmp/headers"

# Names of the export table: the lines of "[Ordinal/Name Pointer] Table".
sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' "$tmp/headers" |
  sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' > "$tmp/table"
LC_ALL=C sort "$tmp/table" > "$tmp/actual"
LC_ALL=C sort "$expected" | sed '/^$/d' > "$tmp/expected"

status=0
# The loader finds a name by binary search: the table must be in byte order.
if ! cmp -s "$tmp/table" "$tmp/actual"; then
  echo "the export name table is not in byte order"
  status=1
fi
if ! cmp -s "$tmp/actual" "$tmp/expected"; then
  echo "export table differs from the headers' list (< built, > expected):"
  diff "$tmp/actual" "$tmp/expected" || true
  status=1
fi
# Every name is a library function under its Windows name.
if grep -v -E '^(_px6_[A-Za-z0-9_]+|__px6_SetTIFFSoftwareString@4)$' "$tmp/actual"; then
  echo "export names above are not library functions"
  status=1
fi

# Imports: system DLLs only (no libstdc++, libgcc, winpthread or codec DLLs).
sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' "$tmp/headers" | tr 'a-z' 'A-Z' | LC_ALL=C sort -u > "$tmp/imports"
allowed='^(KERNEL32|GDI32|USER32|MSVCRT|OLEAUT32)\.DLL$'
if grep -v -E "$allowed" "$tmp/imports"; then
  echo "px6.dll imports the DLLs above, which are not system DLLs"
  status=1
fi

echo "px6.dll: $(wc -l < "$tmp/actual") exports, imports $(tr '\n' ' ' < "$tmp/imports")"
exit $status
