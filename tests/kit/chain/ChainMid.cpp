// Middle link: returns the leaf library's result plus one, which is 2.
extern "C" int kelmoraChainLeaf();

extern "C" __attribute__((visibility("default"))) int kelmoraChainMid() {
    return kelmoraChainLeaf() + 1;
}
