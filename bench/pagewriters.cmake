qz_bench(pagewriters_bench SOURCES pagewriters_bench.cpp DEPS pagewriters)
