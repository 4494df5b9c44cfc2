# The phone-number grid, a widget of its own so that the window and its tests share it.
include_guard(GLOBAL)
add_library(corvex_phone_widget STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PhoneTableWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhoneCellDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhoneButtonDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhoneGridHeader.cpp
)
target_include_directories(corvex_phone_widget PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(corvex_phone_widget PUBLIC corvex_core Qt6::Widgets)
