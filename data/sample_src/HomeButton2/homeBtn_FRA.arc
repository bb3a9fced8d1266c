Velbin home-button menu layout (French). The platform's menu draws its three entries itself and reads nothing here.
