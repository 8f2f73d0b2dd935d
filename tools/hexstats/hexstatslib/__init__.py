"""The parts of hexstats: reading session logs, the tables, the figures."""
