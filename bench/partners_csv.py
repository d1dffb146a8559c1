#!/usr/bin/env python3
"""What a user would write instead of `davezuz -f csv partner list`: fetch the listing with the
standard library, load it with json and write the same columns with csv.writer (semicolons, as the program writes).

Usage: partners_csv.py URL   (the bearer token in the environment variable DZ_TOKEN)
"""
import csv
import json
import os
import sys
import urllib.request

# (CSV header, JSON key) in the order of the program's CSV columns.
COLUMNS = [
    ("id", "id"), ("ref", "ref"), ("notes", "notes"), ("color", "color"), ("acceptMinors", "acceptMinors"),
    ("companyName", "companyName"), ("email", "email"), ("phone", "phone"), ("salutation", "salutation"),
    ("firstName", "firstName"), ("middleName", "middleName"), ("lastName", "lastName"),
    ("additionalName", "additionalName"), ("street", "street"), ("city", "city"), ("zip", "zip"),
    ("country", "country"), ("bankName", "bankName"), ("holder", "holder"), ("bic", "bic"), ("iban", "iban"),
    ("accountNumber", "accountNumber"), ("bankIdentifier", "bankIdentifier"),
    ("commercialRegister", "commercialRegister"), ("districtCourt", "districtCourt"),
    ("generalManager", "generalManager"), ("capacity", "Capacity"),
]


def cell(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    return value


def main():
    request = urllib.request.Request(sys.argv[1], headers={
        "Authorization": "Bearer " + os.environ["DZ_TOKEN"], "Accept": "application/json"})
    with urllib.request.urlopen(request) as reply:
        records = json.load(reply)
    out = csv.writer(sys.stdout, delimiter=";", lineterminator="\n")
    out.writerow([header for header, _ in COLUMNS])
    for record in records:
        out.writerow([cell(record.get(key)) for _, key in COLUMNS])


if __name__ == "__main__":
    main()
