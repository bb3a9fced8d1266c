Velbin home-button menu: icon textures. The platform's menu draws no icons and reads nothing here.
