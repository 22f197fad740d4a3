"""The one binary buffer of a generated glTF file, embedded as a data URI.

Shared by the content generators: each packs its meshes' vertices (position,
normal, colour) and indices here, then puts `fields()` at the end of its
document.
"""
import base64
import struct


class GltfBuffer:
    def __init__(self):
        self.blob = bytearray()
        self.views = []
        self.accessors = []

    def add(self, data, fmt, count, target, comp, kind, minmax=None):
        """Packs `data` into a view of its own; returns its accessor's index."""
        while len(self.blob) % 4:
            self.blob.append(0)
        offset = len(self.blob)
        for item in data:
            self.blob.extend(struct.pack(fmt, *item) if isinstance(item, (list, tuple)) else struct.pack(fmt, item))
        self.views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(self.blob) - offset,
                           "target": target})
        acc = {"bufferView": len(self.views) - 1, "componentType": comp, "count": count, "type": kind}
        if minmax:
            acc["min"], acc["max"] = minmax
        self.accessors.append(acc)
        return len(self.accessors) - 1

    def add_mesh(self, m):
        """A mesh's primitive: its attribute accessors and its index accessor.
        Indices are 16-bit unless the mesh has too many vertices for them."""
        lo = [min(p[i] for p in m.pos) for i in range(3)]
        hi = [max(p[i] for p in m.pos) for i in range(3)]
        p = self.add(m.pos, "<3f", len(m.pos), 34962, 5126, "VEC3", (lo, hi))
        n = self.add(m.nrm, "<3f", len(m.nrm), 34962, 5126, "VEC3")
        c = self.add(m.col, "<4f", len(m.col), 34962, 5126, "VEC4")
        short = len(m.pos) < 65536
        i = self.add(m.idx, "<H" if short else "<I", len(m.idx), 34963, 5123 if short else 5125, "SCALAR")
        return {"attributes": {"POSITION": p, "NORMAL": n, "COLOR_0": c}, "indices": i}

    def fields(self):
        """The document's buffers, bufferViews and accessors."""
        return {
            "buffers": [{"byteLength": len(self.blob),
                         "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(self.blob)).decode()}],
            "bufferViews": self.views,
            "accessors": self.accessors,
        }
