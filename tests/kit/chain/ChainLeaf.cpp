// The last of three small libraries, each needing the next, for the on-demand loader's tests.
extern "C" __attribute__((visibility("default"))) int kelmoraChainLeaf() {
    return 1;
}
