# The plain scalar width engine written from the formulas: the oracle of the
# engine's tests and the baseline of its benchmark.

add_library (orvanel_reference STATIC tests/reference/MoteurReference.cpp)
target_include_directories (orvanel_reference PUBLIC tests)
target_link_libraries (orvanel_reference PUBLIC orvanel_signal PRIVATE orvanel_avertissements)
