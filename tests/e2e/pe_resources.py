"""The resources of a Windows program, read from its file: its icons and
the strings of its version information, for the zip's check."""

import struct

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


def sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    count, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    for i in range(count):
        name, _, address, size, offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
        yield name.rstrip(b"\0"), address, size, offset


def resources(data):
    """{(type, name): bytes} of the first language of each resource."""
    rsrc = next(((address, offset) for name, address, _, offset in sections(data) if name == b".rsrc"), None)
    if rsrc is None:
        return {}
    base_address, base = rsrc

    def entries(at):
        named, numbered = struct.unpack_from("<HH", data, base + at + 12)
        for i in range(named + numbered):
            ident, target = struct.unpack_from("<II", data, base + at + 16 + 8 * i)
            yield ident, target

    found = {}
    for kind, types in entries(0):
        for name, names in entries(types & 0x7FFFFFFF):
            _, leaf = next(entries(names & 0x7FFFFFFF))
            address, size = struct.unpack_from("<II", data, base + leaf)
            found[(kind, name)] = data[base + address - base_address:base + address - base_address + size]
    return found


def icons(data):
    """The images of the program's icon, in order."""
    found = resources(data)
    groups = sorted(name for kind, name in found if kind == RT_GROUP_ICON)
    if not groups:
        return []
    group = found[(RT_GROUP_ICON, groups[0])]
    count = struct.unpack_from("<H", group, 4)[0]
    ids = [struct.unpack_from("<H", group, 6 + 14 * i + 12)[0] for i in range(count)]
    return [found[(RT_ICON, i)] for i in ids]


def version_strings(data):
    """The strings of the version information: {key: value}."""
    info = next((block for (kind, _), block in resources(data).items() if kind == RT_VERSION), None)
    if info is None:
        return {}
    strings = {}

    def walk(at, end):
        while at < end:
            length, value_length, is_text = struct.unpack_from("<HHH", info, at)
            if length == 0:
                break
            key_end = info.index(b"\0\0", at + 6)
            while (key_end - at) % 2:
                key_end = info.index(b"\0\0", key_end + 1)
            key = info[at + 6:key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            if is_text and value_length:
                strings[key] = info[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
                children = (value_at + 2 * value_length + 3) & ~3
            else:
                children = (value_at + value_length + 3) & ~3
            walk(children, at + length)
            at = (at + length + 3) & ~3

    walk(0, len(info))
    return strings
