// Top link: returns the middle library's result plus one, which is 3.
extern "C" int kelmoraChainMid();

extern "C" __attribute__((visibility("default"))) int kelmoraChainTop() {
    return kelmoraChainMid() + 1;
}
