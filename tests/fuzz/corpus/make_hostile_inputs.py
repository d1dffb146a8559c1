#!/usr/bin/python3
# Writes the hostile inputs of the corpus: small files that once made a reader build gigabytes or
# an error run to megabytes, each into the folder of its format next to this script, or under the
# folder given (as <folder>/xlsx/..., <folder>/json/...):
#   /usr/bin/python3 make_hostile_inputs.py [folder]
import os
import sys
import zipfile

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))


def path(fmt, name):
    """Where an input of the format goes; the format's folder is made when missing."""
    folder = os.path.join(ROOT, fmt)
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, name)


CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '<Override PartName="/xl/worksheets/sheet1.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    '</Types>')
ROOT_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="xl/workbook.xml"/></Relationships>')
WORKBOOK = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
    '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
WORKBOOK_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
    'Target="worksheets/sheet1.xml"/></Relationships>')
SHEET_START = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
               '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>')
SHEET_END = '</sheetData></worksheet>'



SHARED_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
    'Target="worksheets/sheet1.xml"/>'
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
    'Target="sharedStrings.xml"/></Relationships>')
SST_START = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">')
SST_END = '</sst>'


def repeated(part, text, count, head="", tail=""):
    """Streams `head`, `count` copies of `text` and `tail` into a zip part."""
    with part:
        part.write(head.encode())
        chunk = (text * 4096).encode()
        for _ in range(count // 4096):
            part.write(chunk)
        part.write((text * (count % 4096)).encode())
        part.write(tail.encode())


def workbook(name, rows, count, header="", shared=None):
    """A workbook whose one sheet holds the row text `header`, then `count` copies of the row text
    `rows`; `shared`, when given, is (head, text, count, tail) for the inside of the shared strings part."""
    with zipfile.ZipFile(path("xlsx", name), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", SHARED_RELS if shared else WORKBOOK_RELS)
        if shared:
            head, text, n, tail = shared
            repeated(z.open("xl/sharedStrings.xml", "w", force_zip64=True), text, n, SST_START + head, tail + SST_END)
        repeated(z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True), rows, count, SHEET_START + header,
                 SHEET_END)


def text_file(fmt, name, text, count, head="", tail=""):
    """A text input of `head`, `count` copies of `text` and `tail`."""
    with open(path(fmt, name), "w", encoding="utf-8") as f:
        f.write(head + text * count + tail)


NAME_HEADER = '<row><c t="inlineStr"><is><t>name</t></is></c></row>'
# Every row holds one cell in the last column, XFD: widening each row to it took 512 KiB a row.
workbook("hostile_xfd_rows.xlsx", '<row><c r="XFD1"><v>1</v></c></row>', 4096)
# 16 million one-cell rows (400 MiB of sheet): far more rows than a sheet can hold.
workbook("hostile_one_cell_rows.xlsx", '<row><c><v>1</v></c></row>', 16 * 1024 * 1024)
# A sheet full of one-cell rows in 150 KB: each row a whole record, some 1.5 GB of them.
workbook("hostile_sheet_of_records.xlsx", '<row><c><v>1</v></c></row>', 1024 * 1024 - 1, NAME_HEADER)
# One cell of 200 MB, shared once, in a 200 KB workbook.
workbook("hostile_huge_cell.xlsx", '<row><c t="s"><v>0</v></c></row>', 1, NAME_HEADER,
         ("<si><t>", "a", 200 * 1000 * 1000, "</t></si>"))
# Shared strings without end: millions of empty strings, each costing bookkeeping.
workbook("hostile_shared_strings.xlsx", "", 0, NAME_HEADER, ("", "<si><t></t></si>", 4 * 1024 * 1024, ""))
# Three bytes a record: 300,000 empty records in 900 KB of JSON.
text_file("json", "hostile_empty_records.json", ",{}", 300 * 1000 - 1, "[{}", "]")
# One anchor used 200,000 times: each use a whole record, and a finding for its unknown key.
text_file("yaml", "hostile_aliased_records.yaml", "- *a\n", 200 * 1000, "- &a {nosuchkey: 1}\n")
# Two bytes a record: half a million rows of one short cell in 1 MB of CSV.
text_file("csv", "hostile_short_rows.csv", "x\n", 500 * 1000, "name\n")
# Fourteen bytes a record: 70,000 empty records in 1 MB of XML.
text_file("xml", "hostile_empty_records.xml", "<r><Name/></r>", 70 * 1000, "<list>", "</list>")
