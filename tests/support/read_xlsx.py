"""Reads an Excel workbook back with openpyxl, a reader independent of the writer, for the
tests: every sheet's name, column widths and cells (type, value, number format) as JSON."""
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter
from openpyxl.utils.escape import unescape


def cell(c):
    if c.value is None:
        return None
    if isinstance(c.value, str):
        # openpyxl 3.0 leaves the _xHHHH_ escapes of the file format (a carriage return is
        # _x000D_) in the text; a spreadsheet program reads them as the characters.
        return {"type": "s", "value": unescape(c.value), "format": c.number_format}
    return {"type": "n", "value": c.value, "format": c.number_format}


def main(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        widths = {}
        for col in range(1, ws.max_column + 1):
            dim = ws.column_dimensions.get(get_column_letter(col))
            widths[str(col - 1)] = dim.width if dim is not None and dim.customWidth else None
        rows = [[cell(c) for c in row] for row in ws.iter_rows()]
        sheets.append({"name": ws.title, "widths": widths, "rows": rows})
    json.dump(sheets, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
