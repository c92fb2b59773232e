# The case data dialog and the case data it leaves for every conversion.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(wsadnik_casedata STATIC
    ${CMAKE_CURRENT_LIST_DIR}/module1.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ladowacz.cpp
)
set_target_properties(wsadnik_casedata PROPERTIES AUTOMOC ON)
target_include_directories(wsadnik_casedata PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(wsadnik_casedata PUBLIC wsadnik_platform wsadnik_precincts wsadnik_conversion)
