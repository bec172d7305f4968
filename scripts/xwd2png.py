# Converts the frame buffer dump of a virtual X display (XWD, 32 bits per
# pixel) into a PNG, with nothing but the standard library.
import struct, zlib, sys
d=open(sys.argv[1],'rb').read()
h=struct.unpack('>25I',d[:100])
hs,ver,fmt,depth,w,hgt,xo,bo,bu,bbo,bp,bpp,bpl=h[:13]
ncolors=h[19]
off=hs+ncolors*12
# An optional third argument WxH keeps only the top left corner.
if len(sys.argv) > 3:
    w, hgt = (min(a, b) for a, b in zip(map(int, sys.argv[3].split('x')), (w, hgt)))
px=d[off:]
rows=[]
for y in range(hgt):
    row=px[y*bpl:y*bpl+w*4]
    out=bytearray()
    for x in range(w):
        b,g,r,a=row[4*x:4*x+4] if bo==0 else row[4*x:4*x+4][::-1]
        out+=bytes((r,g,b))
    rows.append(b'\x00'+bytes(out))
def chunk(t,dd): return struct.pack('>I',len(dd))+t+dd+struct.pack('>I',zlib.crc32(t+dd)&0xffffffff)
open(sys.argv[2],'wb').write(b'\x89PNG\r\n\x1a\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',w,hgt,8,2,0,0,0))+chunk(b'IDAT',zlib.compress(b''.join(rows),6))+chunk(b'IEND',b''))
print(w,hgt,bpp,bo)
