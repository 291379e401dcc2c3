#!/usr/bin/env python3
"""Exact areas of the swaths a swath dump holds, with shapely.

    exact_union.py SWATHS.bin [MINIMUM_HOLE_AREA]

The dump is nine little-endian doubles a swath: the product number, then x
and y of the four corners (metres). Prints, per product, one line:

    product N swath_area A net_area A holes COUNT hole_area A largest_hole A

and after it one line per hole, largest first, with its mean width (twice
its area over its perimeter) and its centre:

    hole N AREA WIDTH X Y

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
    path = sys.argv[1]
    minimum = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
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
        pieces = getattr(union, "geoms", [union])
        holes = []
        for piece in pieces:
            for ring in getattr(piece, "interiors", []):
                area = Polygon(ring).area
                if area >= minimum:
                    hole = Polygon(ring)
                    holes.append((area, 2 * area / hole.length, hole.centroid.x, hole.centroid.y))
        holes.sort(reverse=True)
        areas = [h[0] for h in holes]
        print("product %d swath_area %.6f net_area %.6f holes %d hole_area %.6f largest_hole %.6f"
              % (product, swath, union.area, len(holes), sum(areas), max(areas) if areas else 0.0))
        for hole in holes:
            print("hole %d %.6f %.6f %.3f %.3f" % ((product,) + hole))


if __name__ == "__main__":
    main()
