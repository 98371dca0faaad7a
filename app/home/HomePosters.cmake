# The home page's poster pictures, compiled into the application as resources under
# ":/home/posters/". Qt links them into every program that links KelmoraApp.
qt_add_resources(KelmoraApp "home_posters"
    PREFIX "/home"
    BASE ${CMAKE_CURRENT_LIST_DIR}
    FILES
        ${CMAKE_CURRENT_LIST_DIR}/posters/poster1.jpg
        ${CMAKE_CURRENT_LIST_DIR}/posters/poster2.jpg
        ${CMAKE_CURRENT_LIST_DIR}/posters/poster3.jpg)
