"""Dumps a workbook as JSON through xlrd and checks its container with olefile.

usage: xls_dump.py [--ole-only] FILE
Prints {"sheets": [{"name", "rows": [[[type, value], ...], ...]}], "log",
"listdir", "size", "sha256"}. Exits 77 when xlrd or olefile is missing.
"""
import hashlib
import io
import json
import sys

try:
    import olefile
    import xlrd
except ImportError as missing:
    print("skipped: %s" % missing, file=sys.stderr)
    sys.exit(77)


def main(argv):
    ole_only = argv[1] == "--ole-only"
    path = argv[-1]
    out = {}
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    out["listdir"] = ole.listdir()
    out["size"] = ole.get_size("Workbook")
    out["sha256"] = hashlib.sha256(ole.openstream("Workbook").read()).hexdigest()
    ole.close()
    if not ole_only:
        log = io.StringIO()
        book = xlrd.open_workbook(path, verbosity=1, logfile=log)
        sheets = []
        for sheet in book.sheets():
            rows = [[[sheet.cell_type(r, c), sheet.cell_value(r, c)] for c in range(sheet.ncols)]
                    for r in range(sheet.nrows)]
            sheets.append({"name": sheet.name, "rows": rows})
        out["sheets"] = sheets
        out["log"] = log.getvalue()
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv)
