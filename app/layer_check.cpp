// Links every object of one layer into a program of its own, so the linker reports any call
// from that layer into a layer above it.
int main()
{
    return 0;
}
