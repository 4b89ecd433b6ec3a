# The search benchmarks' tree: 2,000 folders holding 20,000 files, 5,000 of them
# small SFVs that each list 3 files of 1 KiB.
#   python3 bench/search-tree.py TREE
import os, random, sys, zlib
root = sys.argv[1]
random.seed(13)
# 50 top folders with 39 sub folders each: 2,000 folders.
folders = []
for t in range(50):
    top = os.path.join(root, "d%02d" % t)
    folders.append(top)
    folders.extend(os.path.join(top, "s%02d" % s) for s in range(39))
for folder in folders:
    os.makedirs(folder, exist_ok=True)
for n in range(5000):
    folder = folders[n % len(folders)]
    lines = []
    for i in range(3):
        name = "set%04d.r%02d" % (n, i)
        data = random.randbytes(1024)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        lines.append("%s %08X\r\n" % (name, zlib.crc32(data)))
    with open(os.path.join(folder, "set%04d.sfv" % n), "w", newline="") as f:
        f.write("; made for the benchmark\r\n" + "".join(lines))
