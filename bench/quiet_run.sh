#!/bin/sh
# Runs a program with its standard output dropped (the virtual file system's log lines) and its
# standard error kept (the figures); the status is the program's own.
"$@" >/dev/null
