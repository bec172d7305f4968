int  a;
if (a < 1) {
}
