#!/usr/bin/env python3
"""Writes data/PATIENT.TAB, the template of every patient's clinical table.

The table is 5,000 bytes: rows of 74 bytes (72 characters, then CR LF), the last row cut short.
The program writes only into the listed cells; everything else here (labels, separators, line
ends) is printed unchanged. Every cell is left blank. Run it again only to change the labels:
existing patients keep the copy their table was made from.
"""
import sys

ROW = 74
SIZE = 5000

# (column, row, width) of every cell the program fills or lets the user edit.
CELLS = [(20, 8, 36),
         (25, 47, 3), (31, 47, 4), (47, 47, 3), (53, 47, 4), (25, 48, 3), (31, 48, 4), (47, 48, 3),
         (53, 48, 4), (62, 46, 9), (62, 47, 9),
         (60, 8, 9), (12, 12, 11), (31, 12, 4), (43, 12, 7), (58, 12, 11), (22, 16, 47), (22, 18, 47)]
CELLS += [c for r in range(24, 33) for c in ((13, r, 10), (25, r, 13), (41, r, 13), (55, r, 8), (64, r, 8))]
CELLS += [(21, r, 50) for r in range(39, 43)]
CELLS += [(20, 50, 8), (47, 50, 9), (62, 50, 9), (30, 52, 25), (62, 52, 9)]
CELLS += [c for r in (54, 56, 58) for c in ((46, r, 5), (53, r, 5), (62, r, 9))]
# Page 1 shows the current date here on row 6.
RESERVED = [(60, 6, 10)]

RULE = "+" + "-" * 70 + "+"

# (row, column, text) of every label.
LABELS = [
    (1, 1, RULE),
    (2, 5, "SCHEDA CLINICA DEL PAZIENTE"), (2, 45, "Centro di misurazione"),
    (4, 5, "DATI ANAGRAFICI"), (6, 5, "Compilata il"), (6, 48, "Data odierna"),
    (8, 5, "Cognome e nome"), (8, 56, "Nato"),
    (9, 1, RULE),
    (10, 5, "DATI FISICI"),
    (12, 5, "Sesso:"), (12, 23, "Alt. cm"), (12, 35, "Peso kg"), (12, 50, "Gr.sang."),
    (14, 5, "ANAMNESI E TERAPIA"),
    (16, 5, "Anamnesi:"), (18, 5, "Terapia in corso:"),
    (19, 1, RULE),
    (20, 5, "REGISTRO DELLE VISITE"),
    (22, 5, "Visita"), (22, 13, "Data"), (22, 25, "Motivo"), (22, 41, "Esito"), (22, 55, "PA"), (22, 64, "Peso kg"),
    (23, 1, RULE),
] + [(r, 5, "N. %d" % (r - 23)) for r in range(24, 33)] + [
    (33, 1, RULE),
    (35, 5, "NOTE CLINICHE"),
    (37, 5, "Da compilare a cura del medico curante"),
    (39, 5, "Allergie:"), (40, 5, "Fattori rischio:"), (41, 5, "Esami recenti:"), (42, 5, "Note:"),
    (43, 1, RULE),
    (44, 5, "ULTIMA MISURAZIONE REGISTRATA"), (44, 45, "(scritta dal programma)"),
    (46, 25, "val."), (46, 31, "var."), (46, 47, "val."), (46, 53, "var."), (46, 58, "Data"),
    (47, 5, "Pressione sistolica"), (47, 36, "Media mmHg"), (47, 58, "Ora"),
    (48, 5, "Pressione diastol."), (48, 36, "Frequenza"), (48, 57, "bpm"),
    (49, 1, RULE),
    (50, 5, "Prossimo contr."), (50, 29, "Visita special."), (50, 57, "Ore"),
    (52, 5, "Medico curante:"), (52, 56, "Tel."),
    (53, 5, "AUTOCONTROLLO A DOMICILIO  (sistolica / diastolica, data)"),
    (54, 5, "Mattino"), (54, 51, "/"), (54, 59, "il"),
    (56, 5, "Pomeriggio"), (56, 51, "/"), (56, 59, "il"),
    (58, 5, "Sera"), (58, 51, "/"), (58, 59, "il"),
    (59, 1, RULE),
    (61, 5, "Pressioni in mmHg, frequenza in battiti al minuto."),
    (62, 5, "Le variazioni si riferiscono alla misurazione salvata prima."),
    (64, 5, "Firma del medico"), (64, 45, "Timbro"),
    (67, 1, RULE),
]


def main():
    rows = [[" "] * 72 for _ in range((SIZE + ROW - 1) // ROW)]
    taken = {}
    for c, r, w in CELLS + RESERVED:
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
    for c, r, w in CELLS:
        start = ROW * (r - 1) + (c - 1)
        assert data[start:start + w] == b" " * w
    out = sys.argv[1] if len(sys.argv) > 1 else "data/PATIENT.TAB"
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
