# Google Benchmark programs: each compares variants side by side in one run
# and ends with their ratios to the baseline.

add_executable (orvanel_bench
    bench/main.cpp
    bench/RapportRatios.cpp
    bench/MoteurBench.cpp
    bench/AutoBench.cpp
    bench/EditeurBench.cpp
    bench/FenetreBench.cpp
    bench/JsonBench.cpp)
target_link_libraries (orvanel_bench PRIVATE orvanel_application orvanel_reference benchmark::benchmark
    nlohmann_json::nlohmann_json orvanel_avertissements)

# The open-window benchmark answers X errors itself, as a host does.
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_libraries (orvanel_bench PRIVATE X11)
endif()

if (ORVANEL_OUTILS)
    target_sources (orvanel_bench PRIVATE bench/OutilBench.cpp)
    target_link_libraries (orvanel_bench PRIVATE orvanel_outil)
endif()
