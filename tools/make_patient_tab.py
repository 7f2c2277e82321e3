#!/usr/bin/env python3
"""Writes data/PATIENT.TAB, the template of every patient's clinical table.

The table is 5,000 bytes: rows of 74 bytes (72 characters, then CR LF), the last row cut short.
The program writes only into the listed cells; everything else here (labels, separators, line
ends) is printed unchanged. Every cell is left blank, but for the separators of the date and
time a save posts (the program writes their digits only), and every cell has a blank or a
separator on either side, so that no value is glued to its label. Run it again only to change the
labels: existing patients keep the copy their table was made from.
"""
import sys

ROW = 74
SIZE = 5000

# (column, row, width) of every cell the program fills or lets the user edit: the name, then
# the cells of the four pages.
CELLS = [(20, 8, 36),
         (20, 6, 10), (60, 8, 9), (12, 12, 11), (31, 12, 4), (43, 12, 7), (58, 12, 11), (22, 16, 47),
         (22, 18, 47)]
CELLS += [c for r in range(24, 33) for c in ((13, r, 10), (25, r, 13), (41, r, 13), (55, r, 8), (64, r, 8))]
CELLS += [(21, r, 50) for r in range(39, 43)]
CELLS += [(20, 50, 8), (47, 50, 9), (62, 50, 9), (30, 52, 25), (62, 52, 9)]
CELLS += [c for r in (54, 56, 58) for c in ((46, r, 5), (53, r, 5), (62, r, 9))]
# The cells a save posts into: the four values and their changes, the date and the time.
POSTED = [(25, 47, 3), (31, 47, 4), (47, 47, 3), (53, 47, 4), (25, 48, 3), (31, 48, 4), (47, 48, 3),
          (53, 48, 4), (62, 46, 9), (62, 47, 9)]
# Page 1 shows the current date here on row 6.
RESERVED = [(60, 6, 10)]
# Inside the posted date (62, 46, 9) and time (62, 47, 9): the characters a save leaves alone.
SEPARATORS = [(46, 64, "/"), (46, 67, "/"), (47, 64, ":")]
# What may stand just left or right of a cell: a blank, or the stroke between the two readings
# of a home measurement.
NEIGHBOURS = b" /"

RULE = "+" + "-" * 70 + "+"

# (row, column, text) of every label. Column 5 stays blank: the screen draws it left of the table
# area it clears, so anything there would be drawn over the previous page.
LABELS = [
    (1, 1, RULE),
    (2, 6, "SCHEDA CLINICA DEL PAZIENTE"), (2, 45, "Centro di misurazione"),
    (4, 6, "DATI ANAGRAFICI"), (6, 6, "Compilata il"), (6, 47, "Data odierna"),
    (8, 6, "Cognome nome"), (8, 57, "n."),
    (9, 1, RULE),
    (10, 6, "DATI FISICI"), (10, 19, "(altezza in cm, peso in kg)"),
    (12, 6, "Sesso"), (12, 26, "Alt."), (12, 38, "Peso"), (12, 51, "Sangue"),
    (14, 6, "ANAMNESI E TERAPIA"),
    (16, 6, "Anamnesi:"), (18, 6, "Terapia:"),
    (19, 1, RULE),
    (20, 6, "REGISTRO DELLE VISITE"),
    (22, 6, "Visita"), (22, 13, "Data"), (22, 25, "Motivo"), (22, 41, "Esito"), (22, 55, "PA"), (22, 64, "Peso kg"),
    (23, 1, RULE),
] + [(r, 6, "N. %d" % (r - 23)) for r in range(24, 33)] + [
    (33, 1, RULE),
    (35, 6, "NOTE CLINICHE"),
    (37, 6, "Da compilare a cura del medico curante"),
    (39, 6, "Allergie:"), (40, 6, "Fatt. rischio:"), (41, 6, "Esami recenti:"), (42, 6, "Note:"),
    (43, 1, RULE),
    (44, 6, "ULTIMA MISURAZIONE REGISTRATA"), (44, 45, "(scritta dal programma)"),
    (46, 25, "val."), (46, 31, "var."), (46, 47, "val."), (46, 52, "var."), (46, 57, "Data"),
    (47, 6, "Press. sistolica"), (47, 36, "Media mmHg"), (47, 58, "Ora"),
    (48, 6, "Press. diastolica"), (48, 36, "Frequenza"), (48, 58, "bpm"),
    (49, 1, RULE),
    (50, 6, "Pross.contr."), (50, 29, "Visita special."), (50, 57, "Ore"),
    (52, 6, "Medico curante:"), (52, 56, "Tel."),
    (53, 6, "AUTOCONTROLLO A DOMICILIO  (sistolica / diastolica, data)"),
    (54, 6, "Mattino"), (54, 51, "/"), (54, 59, "il"),
    (56, 6, "Pomeriggio"), (56, 51, "/"), (56, 59, "il"),
    (58, 6, "Sera"), (58, 51, "/"), (58, 59, "il"),
    (59, 1, RULE),
    (61, 6, "Pressioni in mmHg, frequenza in battiti al minuto."),
    (62, 6, "Le variazioni si riferiscono alla misurazione salvata prima."),
    (64, 6, "Firma del medico"), (64, 45, "Timbro"),
    (67, 1, RULE),
]


def main():
    rows = [[" "] * 72 for _ in range((SIZE + ROW - 1) // ROW)]
    taken = {}
    for c, r, w in CELLS + POSTED + RESERVED:
        for k in range(w):
            assert c + k <= 72, (c, r, w)
            taken[(r, c + k)] = True
    for r, c, text in LABELS:
        for k, ch in enumerate(text):
            assert (r, c + k) not in taken, "label %r overlaps a cell at row %d column %d" % (text, r, c + k)
            assert c + k <= 72
            rows[r - 1][c + k - 1] = ch
    data = b"".join(("".join(row)).encode("cp437") + b"\r\n" for row in rows)
    data = data[:SIZE - 2] + b"\r\n"
    assert len(data) == SIZE
    for c, r, w in CELLS + POSTED:
        start = ROW * (r - 1) + (c - 1)
        assert data[start:start + w] == b" " * w
        assert data[start - 1] in NEIGHBOURS and data[start + w] in NEIGHBOURS, (c, r, w)
    data = bytearray(data)
    for r, c, text in SEPARATORS:
        data[ROW * (r - 1) + (c - 1)] = ord(text)
    out = sys.argv[1] if len(sys.argv) > 1 else "data/PATIENT.TAB"
    with open(out, "wb") as f:
        f.write(bytes(data))


if __name__ == "__main__":
    main()
