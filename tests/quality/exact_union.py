#!/usr/bin/env python3
"""Exact areas of the swaths a swath dump holds, with shapely.

    exact_union.py SWATHS.bin [MINIMUM_HOLE_AREA]

The dump is nine little-endian doubles a swath: the product number, then x
and y of the four corners (metres). Prints, per product, one line:

    product N swath_area A net_area A holes COUNT hole_area A largest_hole A

A ring that crosses itself covers its two lobes. Holes are the interior
rings of the union at least MINIMUM_HOLE_AREA square metres large (1).
Exits with 3 when shapely is missing.
"""
import array
import sys

try:
    from shapely.geometry import Polygon
    from shapely.ops import unary_union
    from shapely.validation import make_valid
except ImportError:
    sys.stderr.write("python3-shapely is not installed\n")
    sys.exit(3)


def main():
    path = [a for a in sys.argv[1:] if not a.startswith("--")][0]
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    minimum = float(args[1]) if len(args) > 1 else 1.0
    values = array.array("d")
    with open(path, "rb") as f:
        values.frombytes(f.read())
    if sys.byteorder != "little":
        values.byteswap()
    products = {}
    for i in range(0, len(values) - len(values) % 9, 9):
        ring = [(values[i + 1 + 2 * k], values[i + 2 + 2 * k]) for k in range(4)]
        polygon = Polygon(ring)
        if not polygon.is_valid:
            polygon = make_valid(polygon)
        products.setdefault(int(values[i]), []).append(polygon)
    for product in sorted(products):
        polygons = products[product]
        swath = sum(p.area for p in polygons)
        union = unary_union(polygons)
        parts = getattr(union, "geoms", [union])
        holes = []
        for part in parts:
            for ring in getattr(part, "interiors", []):
                area = Polygon(ring).area
                if area >= minimum:
                    holes.append(area)
        if "--list" in sys.argv:
            print("holes", " ".join("%.2f" % a for a in sorted(holes, reverse=True)))
        print("product %d swath_area %.6f net_area %.6f holes %d hole_area %.6f largest_hole %.6f"
              % (product, swath, union.area, len(holes), sum(holes), max(holes) if holes else 0.0))


if __name__ == "__main__":
    main()
