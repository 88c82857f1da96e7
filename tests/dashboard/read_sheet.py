#!/usr/bin/env python3
"""Prints a spreadsheet's first sheet as JSON, read by the readers people's
tools are built on: xlrd for ".xls", openpyxl for ".xlsx". Each cell is
[kind, value, number format]; each row also gives its outline level."""
import datetime
import json
import sys


def xls(path):
    import xlrd
    # The old format names no code page: the reader is told, as a user's
    # Windows would be, that it is Windows Latin-1.
    book = xlrd.open_workbook(path, encoding_override="cp1252")
    sheet = book.sheet_by_index(0)
    kinds = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
             xlrd.XL_CELL_DATE: "date"}
    rows = []
    for r in range(sheet.nrows):
        cells = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            cells.append([kinds.get(cell.ctype, str(cell.ctype)), cell.value, ""])
        rows.append({"level": 0, "cells": cells})
    return rows


def xlsx(path):
    import openpyxl
    sheet = openpyxl.load_workbook(path).worksheets[0]
    rows = []
    for r in range(1, sheet.max_row + 1):
        cells = []
        for c in range(1, sheet.max_column + 1):
            cell = sheet.cell(r, c)
            v = cell.value
            if v is None:
                cells.append(["empty", "", ""])
            elif isinstance(v, bool):
                cells.append(["bool", v, cell.number_format])
            elif isinstance(v, int):
                cells.append(["int", v, cell.number_format])
            elif isinstance(v, float):
                cells.append(["float", v, cell.number_format])
            elif isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                cells.append(["date", v.isoformat(), cell.number_format])
            else:
                cells.append(["text", str(v), cell.number_format])
        rows.append({"level": sheet.row_dimensions[r].outline_level or 0, "cells": cells})
    return rows


path = sys.argv[1]
print(json.dumps(xlsx(path) if path.endswith(".xlsx") else xls(path)))
